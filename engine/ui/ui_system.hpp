#pragma once
// The interface's answer to presses: the topmost raycast-target graphic under the pointer takes
// the press (so the world below an open panel never sees it), and the button on that graphic's
// object or its nearest ancestor is pressed; the release clicks it only over the same button.
//
// It also draws the interface into the render system's list (its canvas pass): it learns of the
// canvases once, as they are attached, and walks each in hierarchy order every frame.
//
// An interactable slider there instead takes the press as a drag: its value jumps to the pressed
// point, follows the pointer while it is held (wherever it goes) and is set where it is released.
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/world_system.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/canvas_layout.hpp"

namespace heelwell::engine {

class Button;
class Canvas;
class Graphic;
class Slider;

class UiSystem : public WorldSystem, public UiPointerHandler, public CanvasPass {
 public:
  // Becomes `render`'s canvas pass.
  explicit UiSystem(RenderSystem& render);

  bool PointerDown(World& world, Vec2 screenPixel) override;
  void PointerUp(World& world, Vec2 screenPixel) override;
  // Moves a dragged slider to where the held pointer is.
  void PointerStep(World& world) override;

  bool Claim(Component& c) override;
  void Draw(World& world, RenderSystem& render) override;
  // The canvases to draw and hit-test, in drawing order.
  const std::vector<Canvas*>& SortedCanvases();
  const CanvasLayout& layout() const { return layout_; }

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
  CanvasLayout layout_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Canvas*> liveCanvases_, sortedCanvases_;
  Ref<Slider> dragged_;
};

}  // namespace heelwell::engine
