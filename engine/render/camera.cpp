/*
 * Finds the world's main camera and maps between window pixels and world units through a
 * letterboxed view. The view's pixel height spans twice orthographicSize, and that one scale
 * serves both axes, with y flipped. For a positive size the two conversions undo each other up to
 * rounding, provided the camera and window stay as they were.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"

namespace heelwell::engine {
namespace {

// Searches depth first, so a camera on an object wins over one below it and earlier siblings win
// over later ones. An inactive or template object hides its whole subtree.
Camera* FindCamera(const GameObject& go) {
  if (!go.activeInHierarchy() || go.isTemplate()) return nullptr;
  for (const auto& c : go.components())
    if (auto* camera = dynamic_cast<Camera*>(c.get()); camera && camera->enabled()) return camera;
  for (const GameObject* child : go.children())
    if (Camera* camera = FindCamera(*child)) return camera;
  return nullptr;
}

}  // namespace

void Camera::Describe(TypeInfo<Camera>& t) {
  t.Field("orthographicSize", &Camera::orthographicSize)
      .Field("aspect", &Camera::aspect)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Check([](const Camera& c, CheckContext& ctx) {
        // The negated comparison also catches NaN, which a plain "<= 0" would let through.
        if (!(c.orthographicSize > 0)) ctx.Error("orthographicSize must be positive");
        if (!(c.aspect > 0)) ctx.Error("aspect must be positive");
      });
}

Camera* Camera::Main(World& world) {
  // When a render system exists its answer is final, even if null; the tree search serves only
  // worlds without one.
  if (const RenderSystem* rs = world.GetSystem<RenderSystem>()) return rs->MainCamera();
  for (GameObject* root : world.RootObjects())
    if (Camera* camera = FindCamera(*root)) return camera;
  return nullptr;
}

Rect Camera::Letterbox(int windowWidth, int windowHeight, float aspect) {
  // Whole pixels, rounded as the window draws them, so that a press lands on what is shown.
  const float w = static_cast<float>(std::max(windowWidth, 1));
  const float h = static_cast<float>(std::max(windowHeight, 1));
  const float a = aspect > 0 ? aspect : kAspect;
  if (w / h > a) {  // wider than the game: bars left and right
    // A 1920x1080 window at 9:16 gives 607.5, rounded to 608, and a left bar of 656 pixels.
    const float vw = std::max(1.0f, std::round(h * a));
    return {std::round((w - vw) / 2), 0, vw, h};
  }
  const float vh = std::max(1.0f, std::round(w / a));  // taller: bars above and below
  return {0, std::round((h - vh) / 2), w, vh};
}

Vec2 Camera::ScreenToWorld(Vec2 pixel, int windowWidth, int windowHeight) const {
  const Rect v = Viewport(windowWidth, windowHeight);
  const float unitsPerPixel = 2 * orthographicSize / v.height;
  // Only the camera's position enters the mapping; its rotation and scale have no effect here.
  const Vec2 centre = transform().position().xy();
  return {centre.x + (pixel.x - v.x - v.width / 2) * unitsPerPixel,
          centre.y - (pixel.y - v.y - v.height / 2) * unitsPerPixel};
}

Vec2 Camera::WorldToScreen(Vec2 world, int windowWidth, int windowHeight) const {
  const Rect v = Viewport(windowWidth, windowHeight);
  // A size of zero or less puts every point at the view's centre instead of dividing by zero.
  const float pixelsPerUnit = orthographicSize > 0 ? v.height / (2 * orthographicSize) : 0;
  const Vec2 centre = transform().position().xy();
  return {v.x + v.width / 2 + (world.x - centre.x) * pixelsPerUnit,
          v.y + v.height / 2 - (world.y - centre.y) * pixelsPerUnit};
}

Vec2 Camera::ScreenToWorld(Vec2 pixel) const {
  return ScreenToWorld(pixel, world().screenWidth(), world().screenHeight());
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
  return WorldToScreen(world, this->world().screenWidth(), this->world().screenHeight());
}

static const Registrar<Camera> kRegisterCamera("Camera");

}  // namespace heelwell::engine
