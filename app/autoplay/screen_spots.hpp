#pragma once
// Where on screen the autoplay's finger can do something: the centre of an object, a pixel where
// a press reaches a collider, a free spot where a press picks nothing up.
#include <optional>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/physics2d/collider2d.hpp"

namespace heelwell::engine {
class World;
}

namespace heelwell::app::autoplay {

// Active in the hierarchy and not on its way out.
bool Usable(const engine::GameObject* go);
// The first enabled 2D collider on `go` itself.
engine::Collider2D* EnabledCollider(const engine::GameObject& go);
// The centre of its collider's box (a switched-off collider still has its place); its position
// without one.
engine::Vec2 CenterOf(const engine::GameObject& go);

// Whether a press at the window pixel reaches the world: not the ads' banner strip, no interface.
bool FreeForPress(engine::World& world, engine::Vec2 pixel);
// A window pixel inside `collider` where a press reaches it (nothing above it, no interface).
std::optional<engine::Vec2> PressPixel(engine::World& world, engine::Collider2D& collider);
// A window pixel on the picture with nothing to press there.
std::optional<engine::Vec2> FreeSpot(engine::World& world);

}  // namespace heelwell::app::autoplay
