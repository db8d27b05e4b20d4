#include "game/menus/shortcut_keys.hpp"

#include "engine/audio/audio_install.hpp"
#include "engine/content/content_library.hpp"
#include "engine/content/string_tables.hpp"
#include "engine/core/world.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/menus/settings_panel.hpp"
#include "game/notices/notice_overlay.hpp"

namespace heelwell::game {
namespace {

bool Shown(const engine::Ref<engine::GameObject>& panel) {
  const engine::GameObject* go = panel.Get();
  return go && go->activeInHierarchy();
}

}  // namespace

void OnBackKey(engine::World& world) {
  // A full-screen ad takes the key; its loading or no-ad panel lets it do nothing.
  if (AdOverlay* ads = world.GetSystem<AdOverlay>(); ads && ads->TakeBackKey()) return;
  if (const AdsInappManager* ads = AdsInappManager::instance.Get(); ads && ads->CoversScreen())
    return;
  if (GameManager* level = GameManager::instance.Get()) {
    if (Shown(level->pausePanel)) {
      level->Resume();
    } else {
      level->PauseIfPlaying();
    }
    return;
  }
  MainMenuManager* menu = MainMenuManager::instance.Get();
  if (!menu || Shown(menu->loadingPanel)) return;  // on the way somewhere: the key waits
  if (SettingsPanel* settings = SettingsPanel::instance.Get(); settings && settings->IsOpen()) {
    settings->Close();
  } else if (Shown(menu->exitPanel)) {
    menu->Exit(false);
  } else if (Shown(menu->patientDetail)) {
    menu->OpenPanel(menu->characterSelection.Get());
  } else if (Shown(menu->characterSelection) || Shown(menu->levelSelection)) {
    menu->GotoMenu();
  } else if (Shown(menu->menu)) {
    menu->ShowExitPanel();
  }
}

void OnMuteKey(engine::World& world) {
  if (MainMenuManager* menu = MainMenuManager::instance.Get()) {
    menu->SoundToggle();  // its button shows the state too
    return;
  }
  SoundManager* sounds = SoundManager::instance.Get();
  if (!sounds) return;
  const bool on = engine::AudioListener::Volume(world) <= 0;
  sounds->SetSoundVolume(on ? 1.0f : 0.0f);
  // No sound button in a level: a notice says what the key did.
  NoticeOverlay::Show(world,
                      world.content().strings().Get(on ? "notice.sound_on" : "notice.sound_off"));
}

}  // namespace heelwell::game
