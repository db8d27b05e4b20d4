#pragma once
// Lays out a canvas's elements: one walk over its active objects in drawing order (hierarchy
// order), each with its rectangle in canvas pixels. Drawing and pointer hit tests share it.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::engine {

// Where an element ends up: canvas pixels of the render list (origin top-left, y down).
struct UiPlacement {
  Rect rect;
  float scale = 1;  // canvas pixels per authored pixel (font sizes scale by it)
  bool flipX = false, flipY = false;
  const Graphic* graphic = nullptr;  // the first enabled graphic on the element's object
};

// The layout frame of one element: its rectangle in its own layout space (authored pixels, y up)
// and the map from that space to the output canvas (y up; flipped to y down on output).
struct UiFrame {
  Vec2 scale{1, 1};
  Vec2 offset{};
  Rect local;
  float outputHeight = 1920;

  // A canvas of `reference` pixels fitted (uniformly, centred) into an output of `output` pixels.
  static UiFrame Root(Vec2 reference, Vec2 output);
  // The frame of a child element; a child without a UiRect fills its parent's rectangle.
  UiFrame Child(const UiRect* rect, const Transform& transform) const;
  UiPlacement Place() const;
};

class CanvasLayout {
 public:
  CanvasLayout();

  enum class Kind { Graphic, Shine };
  // The root canvases (no canvas above them), active and enabled, in drawing order: by
  // sortingOrder, then in the order given.
  void SortRootCanvases(const std::vector<Canvas*>& canvases, std::vector<Canvas*>& out) const;

  // Calls visit(kind, component, placement) for every enabled Graphic and ShineEffect under
  // `canvas` (its own object included) on active objects, in drawing order.
  template <class Visit>
  void Walk(const Canvas& canvas, Vec2 outputSize, Visit&& visit) const;

  // The placement of one object computed on its own (slower: looks its parents up).
  static UiPlacement PlacementOf(const GameObject& object, Vec2 outputSize);
  // Its frame, with the canvas at its own reference size when `outputSize` is null.
  static UiFrame FrameOf(const GameObject& object, const Vec2* outputSize);

 private:
  template <class Visit>
  void WalkObject(const GameObject& go, const UiFrame& frame, Visit& visit) const;
  const UiRect* FindRect(const GameObject& go) const;
  const TypeDesc* uiRect_;
  const TypeDesc* graphic_;
  const TypeDesc* shine_;
  const TypeDesc* canvas_;
};

// ---- templates ---------------------------------------------------------------------------------

template <class Visit>
void CanvasLayout::Walk(const Canvas& canvas, Vec2 outputSize, Visit&& visit) const {
  WalkObject(canvas.gameObject(), UiFrame::Root(canvas.referenceResolution, outputSize), visit);
}

template <class Visit>
void CanvasLayout::WalkObject(const GameObject& go, const UiFrame& frame, Visit& visit) const {
  UiPlacement where = frame.Place();
  const auto& components = go.components();
  for (const auto& c : components)
    if (c->enabled() && c->type().IsA(*graphic_)) {
      where.graphic = static_cast<const Graphic*>(c.get());
      break;
    }
  for (const auto& c : components) {
    if (!c->enabled()) continue;
    const TypeDesc& type = c->type();
    if (&type == uiRect_ || &type == canvas_) continue;
    if (type.IsA(*shine_))
      visit(Kind::Shine, *c, where);
    else if (type.IsA(*graphic_))
      visit(Kind::Graphic, *c, where);
  }
  for (const GameObject* child : go.children()) {
    if (!child->activeInHierarchy() || child->isTemplate() || child->markedForDestroy()) continue;
    WalkObject(*child, frame.Child(FindRect(*child), child->transform()), visit);
  }
}

}  // namespace heelwell::engine
