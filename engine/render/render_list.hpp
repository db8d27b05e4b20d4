#pragma once
// What to draw this frame, backend-neutral and sorted, so tests can assert what is visible
// without pixels. World items come first (by sorting order, then depth, then creation order),
// then the canvas (in hierarchy order), then overlays (ads, consent form) on top.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace heelwell::engine {

class GameObject;
class Sprite;

enum class RenderSpace : uint8_t { World, Canvas, Overlay };

// What every item has, a picture's whole description: one 64-byte line, so that a frame's world
// items (pictures, nearly all of them) write one line each and leave the rest of the item alone.
struct RenderItemHead {
  enum class Kind : uint8_t { Sprite, Rect, Text };
  const Sprite* sprite = nullptr;      // Sprite items
  const GameObject* source = nullptr;  // who asked for it (tests look items up by object)
  Color color{};                       // tint (sprites), fill (rects), text colour; alpha applied
  Vec2 center{};       // world units (World) or canvas pixels, y down (Canvas/Overlay)
  Vec2 size{};         // same units as center
  float rotation = 0;  // degrees, counter-clockwise in world space
  int sortingOrder = 0;
  float depth = 0;
  Kind kind = Kind::Sprite;
  RenderSpace space = RenderSpace::World;
  bool flipX = false, flipY = false;
};

struct alignas(64) RenderItem : RenderItemHead {
  // The rest, in the item's second line: what only filled images and texts use.
  float fillAmount = 1;  // horizontal fill from the left, 0..1 (filled images)
  std::string text;      // Text items
  float fontSize = 0;    // canvas pixels
  // Larger text: when above 0, the smallest size the label may be drawn at; it is drawn at the
  // largest size from `fontSize` down to this one at which it fits its box.
  float minFontSize = 0;
  int align = 0;  // -1 left, 0 centre, 1 right

  RenderItemHead& head() { return *this; }
  const RenderItemHead& head() const { return *this; }
  // Whether the fields after the head are as a fresh item has them.
  bool HasPlainTail() const {
    return fillAmount == 1 && text.empty() && fontSize == 0 && minFontSize == 0 && align == 0;
  }
};

struct RenderList {
  Color clearColor{0.75f, 0.91f, 0.87f, 1};
  std::vector<RenderItem> items;
  float cameraHalfHeight = 5;  // world units above the camera centre
  Vec2 cameraCenter{};
  Vec2 canvasSize{1080, 1920};  // canvas reference resolution
  void Clear() { items.clear(); }
};

// Where a renderer puts its items while the render list is built.
class RenderItemSink {
 public:
  // A cleared item to fill, valid until the next Add. It is drawn when it shows anything: an item
  // left fully transparent (alpha 0) is dropped.
  virtual RenderItem& Add() = 0;
  // The canvases' reference size, for items placed in canvas pixels.
  virtual Vec2 canvasSize() const = 0;

 protected:
  ~RenderItemSink() = default;
};

// Anything that draws: components that add their items while the render list is built.
class Renderable {
 public:
  virtual ~Renderable() = default;
  virtual void CollectRenderItems(RenderItemSink& out) const = 0;
};

}  // namespace heelwell::engine
