#pragma once
// The lasting managers as the menus reach them: each call is skipped when the manager is absent
// (a scene started on its own, without the splash that makes them). The level uses the same
// calls; they are written once, in scene_calls.
#include "game/levelplay/scene_calls.hpp"

namespace heelwell::game::menus {

using scene::Ads;
using scene::ButtonTap;
using scene::SetActive;
using scene::Sounds;

}  // namespace heelwell::game::menus
