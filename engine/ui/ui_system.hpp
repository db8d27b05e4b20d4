#pragma once
// The interface's answer to presses: the topmost raycast-target graphic under the pointer takes
// the press (so the world below an open panel never sees it), and the button on that graphic's
// object or its nearest ancestor is pressed; the release clicks it only over the same button.
// An interactable slider there instead takes the press as a drag: its value jumps to the pressed
// point, follows the pointer while it is held (wherever it goes) and is set where it is released.
#include "engine/core/handle.hpp"
#include "engine/core/world_system.hpp"
#include "engine/input/ui_raycaster.hpp"

namespace heelwell::engine {

class Button;
class Graphic;
class RenderSystem;
class Slider;

class UiSystem : public WorldSystem, public UiPointerHandler {
 public:
  explicit UiSystem(RenderSystem& render) : render_(render) {}

  bool PointerDown(World& world, Vec2 screenPixel) override;
  void PointerUp(World& world, Vec2 screenPixel) override;
  // Moves a dragged slider to where the held pointer is.
  void PointerStep(World& world) override;

  // The window pixel in canvas pixels of the render list (the canvas covers the game's view);
  // false when the pixel is on a letterbox bar.
  bool ScreenToCanvas(World& world, Vec2 screenPixel, Vec2* canvasPixel) const;
  // The topmost raycast-target graphic at a window pixel, or null.
  Graphic* Raycast(World& world, Vec2 screenPixel);
  Button* pressedButton() const { return pressed_.Get(); }
  Slider* draggedSlider() const { return dragged_.Get(); }

 private:
  static Button* ButtonOf(Graphic* hit);
  // The interactable slider on the hit graphic's object or its nearest ancestor, unless a button
  // is nearer.
  static Slider* SliderOf(Graphic* hit);
  void DragTo(World& world, Slider& slider, Vec2 screenPixel);
  RenderSystem& render_;
  Ref<Button> pressed_;
  Ref<Slider> dragged_;
};

}  // namespace heelwell::engine
