/*
 * Shortcuts through engine references, resolved anew on each call; ButtonTap and SetActive do
 * nothing when the reference yields null.
 */
#include "game/levelplay/scene_calls.hpp"

#include "game/ads/ads_inapp_manager.hpp"
#include "game/audio/sound_manager.hpp"

namespace heelwell::game::scene {

SoundManager* Sounds() {
  return SoundManager::instance.Get();
}

// The result can be null, so check it before use.
AdsInappManager* Ads() {
  return AdsInappManager::instance.Get();
}

void ButtonTap() {
  if (SoundManager* sounds = Sounds()) sounds->ButtonTap();
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* go = object.Get()) go->SetActive(active);
}

}  // namespace heelwell::game::scene
