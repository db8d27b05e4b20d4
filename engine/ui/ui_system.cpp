/*
 * Draws the canvases and routes presses through one shared walk of the layout, so what is hit is
 * what was drawn on top. Claim gathers canvases as weak handles; Draw and Raycast both go through
 * SortedCanvases and CanvasLayout::Walk. A press is remembered in dragged_ or pressed_, at most
 * one of them set, and PointerStep and PointerUp carry on from that memory. Both are handles, so a
 * widget destroyed while held simply reads as null.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::engine {

UiSystem::UiSystem(RenderSystem& render) : render_(render) {
  render_.SetCanvasPass(this);
}

bool UiSystem::Claim(Component& c) {
  if (auto* canvas = dynamic_cast<Canvas*>(&c)) {
    canvases_.emplace_back(canvas);
    return true;
  }
  // Interface elements are drawn by walking their canvas, in hierarchy order.
  return dynamic_cast<Graphic*>(&c) || dynamic_cast<ShineEffect*>(&c);
}

const std::vector<Canvas*>& UiSystem::SortedCanvases() {
  // Rebuilt on each call, leaving out canvases that have died. The result is a member that the
  // next call overwrites, so don't keep the reference.
  liveCanvases_.clear();
  for (const Ref<Canvas>& ref : canvases_)
    if (Canvas* canvas = ref.Get()) liveCanvases_.push_back(canvas);
  layout_.SortRootCanvases(liveCanvases_, sortedCanvases_);
  return sortedCanvases_;
}

void UiSystem::Draw(World&, RenderSystem& render) {
  // Dead handles are dropped here; hit tests between frames don't need it, as SortedCanvases skips
  // them.
  if (std::any_of(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r; }))
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  const Vec2 size = render.list().canvasSize;
  for (const Canvas* canvas : SortedCanvases()) {
    layout_.Walk(
        *canvas, size, [&](CanvasLayout::Kind kind, const Component& c, const UiPlacement& where) {
          // The item is taken before it is known whether anything shows; a fill that fails may
          // have written part of it, so it must be given back. The return leaves only this
          // callback, and the walk goes on.
          RenderItem& item = render.TakeItem();
          const bool drawn = kind == CanvasLayout::Kind::Graphic
                                 ? static_cast<const Graphic&>(c).FillCanvasItem(item, where)
                                 : static_cast<const ShineEffect&>(c).FillCanvasItem(item, where);
          if (!drawn) {
            render.GiveBackItem();
            return;
          }
          item.space = RenderSpace::Canvas;
          // Set here because the widgets fill their items without knowing which canvas they are
          // on.
          item.sortingOrder = canvas->sortingOrder;
        });
  }
}

bool UiSystem::ScreenToCanvas(World& world, Vec2 screenPixel, Vec2* canvasPixel) const {
  // Without a camera (a loading frame) the view is the game's default shape.
  const Camera* camera = render_.MainCamera();
  const Rect view = Camera::Letterbox(world.screenWidth(), world.screenHeight(),
                                      camera ? camera->aspect : Camera::kAspect);
  if (!view.Contains(screenPixel)) return false;
  const Vec2 size = render_.list().canvasSize;
  *canvasPixel = {(screenPixel.x - view.x) * size.x / view.width,
                  (screenPixel.y - view.y) * size.y / view.height};
  return true;
}

Graphic* UiSystem::Raycast(World& world, Vec2 screenPixel) {
  Vec2 p;
  if (!ScreenToCanvas(world, screenPixel, &p)) return nullptr;
  // The last graphic drawn under the point is the one on top; transparent ones count too (an
  // invisible blocker is a raycast target like any other).
  const Graphic* hit = nullptr;
  const Vec2 size = render_.list().canvasSize;
  for (const Canvas* canvas : SortedCanvases())
    layout_.Walk(*canvas, size,
                 [&](CanvasLayout::Kind kind, const Component& c, const UiPlacement& where) {
                   if (kind != CanvasLayout::Kind::Graphic) return;
                   const auto& g = static_cast<const Graphic&>(c);
                   if (g.raycastTarget && where.rect.Contains(p)) hit = &g;
                 });
  // The walk hands out const components, but a press has to change the widget it finds.
  return const_cast<Graphic*>(hit);
}

Button* UiSystem::ButtonOf(Graphic* hit) {
  if (!hit) return nullptr;
  // A disabled button is passed over and the search goes on upward, while one that is merely not
  // interactable is still found, so that it can refuse the tap.
  for (GameObject* go = &hit->gameObject(); go; go = go->parent())
    for (const auto& c : go->components())
      if (auto* button = dynamic_cast<Button*>(c.get()); button && button->isActiveAndEnabled())
        return button;
  return nullptr;
}

Slider* UiSystem::SliderOf(Graphic* hit) {
  if (!hit) return nullptr;
  for (GameObject* go = &hit->gameObject(); go; go = go->parent())
    for (const auto& c : go->components()) {
      // An enabled button ends the search even when it is not interactable. With both on one
      // object, the component that comes first in the list wins.
      if (auto* button = dynamic_cast<Button*>(c.get()); button && button->isActiveAndEnabled())
        return nullptr;
      if (auto* slider = dynamic_cast<Slider*>(c.get());
          slider && slider->interactable && slider->isActiveAndEnabled())
        return slider;
    }
  return nullptr;
}

void UiSystem::DragTo(World& world, Slider& slider, Vec2 screenPixel) {
  Vec2 p;
  if (!ScreenToCanvas(world, screenPixel, &p)) return;  // over a letterbox bar: stays put
  // The track is laid out afresh on each move, so a slider that shifts or resizes during the drag
  // still maps correctly.
  const Rect track = CanvasLayout::PlacementOf(slider.gameObject(), render_.list().canvasSize).rect;
  slider.PointerAt(p.x, track);
}

bool UiSystem::PointerDown(World& world, Vec2 screenPixel) {
  // Forgets a press whose release never arrived, even when this one hits nothing.
  pressed_ = nullptr;
  dragged_ = nullptr;
  Graphic* hit = Raycast(world, screenPixel);
  if (!hit) return false;
  if (Slider* slider = SliderOf(hit)) {
    dragged_ = slider;
    DragTo(world, *slider, screenPixel);
  } else if (Button* button = ButtonOf(hit)) {
    button->PointerDown();
    // A refused press is remembered too, or its release would never reach the button to raise
    // onRefusedClick.
    if (button->pressed() || button->refusing()) pressed_ = button;
  }
  // True for a graphic without button or slider as well: it blocks the press from what lies below.
  return true;
}

void UiSystem::PointerStep(World& world) {
  Slider* slider = dragged_.Get();
  if (!slider || !world.pointer().down) return;
  if (!slider->isActiveAndEnabled() || !slider->interactable) {
    dragged_ = nullptr;  // its panel closed under the finger
    return;
  }
  DragTo(world, *slider, world.pointer().screenPosition);
}

void UiSystem::PointerUp(World& world, Vec2 screenPixel) {
  if (Slider* slider = dragged_.Get()) {
    // Cleared before the last move, so listeners of onValueChanged already see no dragged slider.
    // A release over a letterbox bar keeps the last value.
    dragged_ = nullptr;
    if (slider->isActiveAndEnabled() && slider->interactable) DragTo(world, *slider, screenPixel);
    return;
  }
  Button* button = pressed_.Get();
  pressed_ = nullptr;
  if (!button) return;
  // The button is told of a release elsewhere too, with false, so that it drops its pressed look.
  button->PointerUp(ButtonOf(Raycast(world, screenPixel)) == button);
}

}  // namespace heelwell::engine
