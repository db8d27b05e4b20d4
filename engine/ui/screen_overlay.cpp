/*
 * Links an overlay into the two ends of the world: Attach hands the render system a callback into
 * Draw, and takes over the UiPointerHandler service while keeping the previous handler in below_.
 * ToCanvas brings a press into the canvas pixels that CanvasSize measures, the same space in which
 * OverlayPicture and OverlayText build their items, so drawing and hit-testing agree.
 */
#include "engine/ui/screen_overlay.hpp"

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"

namespace heelwell::engine {

void ScreenOverlay::Attach(World& world, const char* what) {
  // The render system goes before the overlay when the world ends, so the source never outlives it.
  if (auto* render = world.GetSystem<RenderSystem>())
    render->AddOverlaySource([this](RenderList& list) { Draw(list); });
  else
    Log::Warning(Str(what, ": no render system; it is not drawn"));
  // Read before the service is replaced; the other way round below_ would be this overlay itself.
  below_ = world.GetService<UiPointerHandler>();
  world.SetService<UiPointerHandler>(this);
}

Vec2 ScreenOverlay::CanvasSize(World& world) const {
  if (auto* render = world.GetSystem<RenderSystem>()) return render->list().canvasSize;
  return RenderList{}.canvasSize;
}

bool ScreenOverlay::ToCanvas(World& world, Vec2 screenPixel, Vec2* canvasPixel) const {
  if (auto* ui = world.GetSystem<UiSystem>())
    return ui->ScreenToCanvas(world, screenPixel, canvasPixel);
  const Rect view = Camera::Letterbox(world.screenWidth(), world.screenHeight(), Camera::kAspect);
  if (!view.Contains(screenPixel)) return false;
  // With a view 540 pixels wide starting at x = 100 and a canvas 1080 wide, window x 370 becomes
  // (370 - 100) * 1080 / 540 = 540.
  const Vec2 size = CanvasSize(world);
  *canvasPixel = {(screenPixel.x - view.x) * size.x / view.width,
                  (screenPixel.y - view.y) * size.y / view.height};
  return true;
}

RenderItem OverlayPicture(const Sprite* sprite, const Rect& where, Color fallback) {
  RenderItem item;
  item.space = RenderSpace::Overlay;
  item.kind = sprite ? RenderItem::Kind::Sprite : RenderItem::Kind::Rect;
  item.sprite = sprite;
  // The fallback never tints a picture, which gets plain white.
  item.color = sprite ? Color{1, 1, 1, 1} : fallback;
  item.center = RectCenter(where);
  item.size = {where.width, where.height};
  return item;
}

RenderItem OverlayText(std::string text, Vec2 center, float width, float fontSize, Color color) {
  RenderItem item;
  item.space = RenderSpace::Overlay;
  item.kind = RenderItem::Kind::Text;
  item.text = std::move(text);
  item.center = center;
  item.size = {width, fontSize * 1.4f};
  item.fontSize = fontSize;
  item.color = color;
  return item;
}

}  // namespace heelwell::engine
