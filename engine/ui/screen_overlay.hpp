#pragma once
// Something drawn over everything else (full-screen ads, the consent form) that is asked for
// presses before the interface: it draws into the frame's overlay items and passes on what it
// does not take to the pointer handler that was there before it.
#include <string>

#include "engine/core/world_system.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/render/render_list.hpp"

namespace heelwell::engine {

class Sprite;

class ScreenOverlay : public WorldSystem, public UiPointerHandler {
 public:
  // Call once, after the world owns the overlay: draws it after everything else and puts it in
  // front of the interface's pointer handling. `what` names it in the warning given without a
  // render system.
  void Attach(World& world, const char* what);
  // Adds this frame's items (RenderSpace::Overlay, canvas pixels, y down) to `list`.
  virtual void Draw(RenderList& list) const = 0;

 protected:
  // The handler below this overlay (the interface's), or null.
  UiPointerHandler* below() const { return below_; }
  // The canvas the overlay draws on, and a window pixel on it (false outside the game's view).
  Vec2 CanvasSize(World& world) const;
  bool ToCanvas(World& world, Vec2 screenPixel, Vec2* canvasPixel) const;

 private:
  UiPointerHandler* below_ = nullptr;
};

// Overlay items in canvas pixels: a picture filling `where` (a plain rectangle in `fallback` when
// there is no picture), and a line of text centred on `center` within `width`.
RenderItem OverlayPicture(const Sprite* sprite, const Rect& where, Color fallback);
RenderItem OverlayText(std::string text, Vec2 center, float width, float fontSize, Color color);
inline Vec2 RectCenter(const Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace heelwell::engine
