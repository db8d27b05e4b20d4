#pragma once
// Where the pointer is in the world: window pixels to world units through the main camera.
//
// Without a camera the view is the default one, the same as a camera left at its defaults at
// the origin: 10 world units tall, centred on the origin, a 9:16 view letterboxed in the window
// (540x960 pixels unless the window says otherwise), y pointing up.
#include "engine/core/math.hpp"

namespace heelwell::engine {

class World;

Vec2 ScreenToWorldPoint(World& world, Vec2 pixel);
Vec2 WorldToScreenPoint(World& world, Vec2 point);
// The pointer's position this frame, in world units.
Vec2 PointerWorldPosition(World& world);

}  // namespace heelwell::engine
