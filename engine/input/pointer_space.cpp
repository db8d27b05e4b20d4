/*
 * Converts between window pixels and world units, handing the work to the main camera when there
 * is one and otherwise using a fixed view centred on the world origin. The pointer query goes
 * through the same conversion, so it follows whichever view is in force at the call.
 */
#include "engine/input/pointer_space.hpp"

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"

namespace heelwell::engine {

namespace {

constexpr float kDefaultViewHeight = 10;  // world units

// The default view inside the window, in pixels, letterboxed as the window draws it.
Rect DefaultViewport(const World& world) {
  return Camera::Letterbox(world.screenWidth(), world.screenHeight(), Camera::kAspect);
}

}  // namespace

Vec2 ScreenToWorldPoint(World& world, Vec2 pixel) {
  if (const Camera* camera = Camera::Main(world)) return camera->ScreenToWorld(pixel);
  const Rect v = DefaultViewport(world);
  // Letterbox gives a height of at least 1, so the division is defined. In a 540x960 window the
  // pixel (270, 0) becomes (0, 5).
  const float unitsPerPixel = kDefaultViewHeight / v.height;
  return {(pixel.x - (v.x + v.width * 0.5f)) * unitsPerPixel,
          ((v.y + v.height * 0.5f) - pixel.y) * unitsPerPixel};
}

Vec2 WorldToScreenPoint(World& world, Vec2 point) {
  if (const Camera* camera = Camera::Main(world)) return camera->WorldToScreen(point);
  const Rect v = DefaultViewport(world);
  const float pixelsPerUnit = v.height / kDefaultViewHeight;
  return {v.x + v.width * 0.5f + point.x * pixelsPerUnit,
          v.y + v.height * 0.5f - point.y * pixelsPerUnit};
}

Vec2 PointerWorldPosition(World& world) {
  return ScreenToWorldPoint(world, world.pointer().screenPosition);
}

}  // namespace heelwell::engine
