#include "app/autoplay/screen_spots.hpp"

#include <vector>

#include "engine/core/world.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::app::autoplay {

using engine::GameObject;
using engine::Vec2;

bool Usable(const GameObject* go) {
  return go && go->activeInHierarchy() && !go->markedForDestroy();
}

engine::Collider2D* EnabledCollider(const GameObject& go) {
  for (const auto& c : go.components())
    if (auto* col = dynamic_cast<engine::Collider2D*>(c.get()); col && col->enabled()) return col;
  return nullptr;
}

Vec2 CenterOf(const GameObject& go) {
  if (engine::Collider2D* col = EnabledCollider(go)) {
    const engine::Rect b = col->WorldBounds();
    return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
  }
  // A switched-off collider (a tool's contact point before it is held) still has its place.
  for (const auto& c : go.components())
    if (auto* col = dynamic_cast<engine::Collider2D*>(c.get())) {
      const engine::Rect b = col->WorldBounds();
      return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
    }
  return go.transform().position().xy();
}

bool FreeForPress(engine::World& world, Vec2 pixel) {
  // The banner's strip at the bottom of the window belongs to the ads.
  if (pixel.y > static_cast<float>(world.screenHeight()) - 60.0f * world.screenHeight() / 960.0f)
    return false;
  auto* ui = world.GetSystem<engine::UiSystem>();
  return !ui || ui->Raycast(world, pixel) == nullptr;
}

std::optional<Vec2> PressPixel(engine::World& world, engine::Collider2D& collider) {
  const engine::Rect b = collider.WorldBounds();
  // The centre first, then a grid over the collider's box.
  std::vector<Vec2> tries{{b.x + b.width * 0.5f, b.y + b.height * 0.5f}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      tries.push_back({b.x + b.width * i / 5.0f, b.y + b.height * j / 5.0f});
  for (Vec2 p : tries) {
    if (!collider.OverlapPoint(p)) continue;
    if (engine::PointerRouter::TopmostAt(world, p) != &collider) continue;
    const Vec2 pixel = engine::WorldToScreenPoint(world, p);
    if (FreeForPress(world, pixel)) return pixel;
  }
  return std::nullopt;
}

std::optional<Vec2> FreeSpot(engine::World& world) {
  // Somewhere on the picture with nothing to press: a rub must not pick a tool up.
  for (float y : {-2.2f, -1.6f, 2.8f, -1.0f, 3.2f, 0.0f})
    for (float x : {-2.3f, 2.3f, -1.9f, 1.9f, 0.0f}) {
      if (engine::PointerRouter::TopmostAt(world, {x, y})) continue;
      const Vec2 pixel = engine::WorldToScreenPoint(world, {x, y});
      if (FreeForPress(world, pixel)) return pixel;
    }
  return std::nullopt;
}

}  // namespace heelwell::app::autoplay
