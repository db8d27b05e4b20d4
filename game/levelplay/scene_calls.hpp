#pragma once
// The lasting managers as the scenes reach them (the level directly, the menus through
// menu_calls.hpp): each call is skipped when the manager is absent (a scene started on its own,
// without the splash that makes them).
#include "engine/core/game_object.hpp"

namespace heelwell::game {
class AdsInappManager;
class SoundManager;
}  // namespace heelwell::game

namespace heelwell::game::scene {

SoundManager* Sounds();
AdsInappManager* Ads();
// SoundManager.ButtonTap on the live sound manager.
void ButtonTap();
void SetActive(const engine::Ref<engine::GameObject>& object, bool active);

}  // namespace heelwell::game::scene
