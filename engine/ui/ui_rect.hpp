#pragma once
// Layout of an interface element inside its parent's rectangle (canvas pixels, y down):
// anchors as fractions of the parent, a pivot, a position from the anchor point and a size.
#include "engine/core/game_object.hpp"

namespace heelwell::engine {

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};   // pixels from the anchor point; +y is up, as authored
  Vec2 sizeDelta{100, 100};  // pixels added to the anchors' span

  static void Describe(TypeInfo<UiRect>& t);
  // The element's rectangle in canvas pixels (origin top-left, y down), the object's scale applied.
  Rect CanvasRect() const;
};

// The root of an interface: a reference resolution scaled to fit the game's view.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  int sortingOrder = 0;  // canvases draw above the world, in this order
  static void Describe(TypeInfo<Canvas>& t);
};

}  // namespace heelwell::engine
