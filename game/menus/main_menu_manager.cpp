/*
 * Drives the main menu: swaps its panels, stores the player's picks and leaves for the gameplay or
 * exit scene. Describe registers the methods by name for the authored button clicks. Picks travel
 * through the settings store, where the next scene can read the chosen level. Moves behind the
 * loading overlay run as sequences, so their waits spread over frames. Awake and Start put the
 * stored coins, the sound state and the unlocked levels on screen; LevelLocking sets the button
 * state that LockedMark turns into a look.
 */
#include "game/menus/main_menu_manager.hpp"

#include "engine/audio/audio_install.hpp"
#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/locked_mark.hpp"
#include "game/menus/menu_calls.hpp"
#include "game/menus/rating.hpp"
#include "game/notices/notice_overlay.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Ref;
using engine::Str;
using menus::ButtonTap;
using menus::SetActive;

namespace {

const engine::Registrar<MainMenuManager> kRegister("MainMenuManager");

// Names each empty entry by its index, so one check run lists them all: a null third view gives
// "patient details view 2 is missing".
void CheckObjects(const std::vector<Ref<GameObject>>& list, const char* what,
                  engine::CheckContext& ctx) {
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) ctx.Error(Str(what, " ", i, " is missing"));
}

// One level button for each level of the gameplay scene's level list, in its order. A gameplay
// scene whose list cannot be read reports that itself, and the menu still loads.
void CheckLevelButtonCount(const MainMenuManager& m, engine::CheckContext& ctx) {
  const LevelCount levels = LevelsOf(m.world());
  if (levels.known() && m.levelButtons.size() != static_cast<size_t>(levels.count))
    ctx.Error(Str("levelButtons must hold one button for each of the ", levels.count,
                  " levels of the gameplay scene (it holds ", m.levelButtons.size(), ")"));
}

void CheckMenu(const MainMenuManager& m, engine::CheckContext& ctx) {
  if (!m.menu) ctx.Missing("menu (the main panel)");
  if (!m.characterSelection) ctx.Missing("characterSelection (the character selection panel)");
  if (!m.levelSelection) ctx.Missing("levelSelection (the level selection panel)");
  if (!m.patientDetail) ctx.Missing("patientDetail (the patient details panel)");
  if (!m.exitPanel) ctx.Missing("exitPanel (the exit confirmation)");
  if (!m.loadingPanel) ctx.Missing("loadingPanel (the loading overlay)");
  if (!m.soundStop) ctx.Missing("soundStop (the sound-off mark)");
  if (!m.coinsText) ctx.Missing("coinsText (the coins label)");
  // Size and entries are checked apart, since a list of the right length can still hold null
  // entries.
  if (m.patientDetails.size() != static_cast<size_t>(keys::kCharacterCount))
    ctx.Error(Str("patientDetails must hold one view for each of the ", keys::kCharacterCount,
                  " patients (it holds ", m.patientDetails.size(), ")"));
  CheckObjects(m.patientDetails, "patient details view", ctx);
  CheckLevelButtonCount(m, ctx);
  for (size_t i = 0; i < m.levelButtons.size(); ++i) {
    const GameObject* go = m.levelButtons[i].Get();
    // The null case comes first because the next branch goes through the object for its components
    // and its name.
    if (!go)
      ctx.Error(Str("level button ", i, " is missing"));
    else if (!go->GetComponent<engine::Button>() || !go->GetComponent<engine::ShineEffect>())
      ctx.Error(Str("level button ", i, " '", go->name(), "' needs a Button and a ShineEffect"));
  }
}

// This helper and the next do nothing while CrossPromo::i is null, so their callers need no test
// of their own.
void CrossPromoShow() {
  if (CrossPromo::i) CrossPromo::ShowCrossPromotionIcon();
}

void CrossPromoHide() {
  if (CrossPromo::i) CrossPromo::HideCrossPromotionIcon();
}

}  // namespace

void MainMenuManager::Describe(engine::TypeInfo<MainMenuManager>& t) {
  t.Field("menu", &MainMenuManager::menu)
      .Field("characterSelection", &MainMenuManager::characterSelection)
      .Field("levelSelection", &MainMenuManager::levelSelection)
      .Field("patientDetail", &MainMenuManager::patientDetail)
      .Field("exitPanel", &MainMenuManager::exitPanel)
      .Field("loadingPanel", &MainMenuManager::loadingPanel)
      .Field("patientDetails", &MainMenuManager::patientDetails)
      .Field("levelButtons", &MainMenuManager::levelButtons)
      .Field("soundStop", &MainMenuManager::soundStop)
      .Field("coinsText", &MainMenuManager::coinsText)
      .Method("OpenPanel", &MainMenuManager::OpenPanel)
      .Method("GotoMenu", &MainMenuManager::GotoMenu)
      .Method("GotoCharacterSelection", &MainMenuManager::GotoCharacterSelection)
      .Method("SelectCharacter", &MainMenuManager::SelectCharacter)
      .Method("GotoPatientDetails", &MainMenuManager::GotoPatientDetails)
      .Method("SoundToggle", &MainMenuManager::SoundToggle)
      .Method("RateUs", &MainMenuManager::RateUs)
      .Method("MoreGames", &MainMenuManager::MoreGames)
      .Method("Privacy", &MainMenuManager::Privacy)
      .Method("ShowExitPanel", &MainMenuManager::ShowExitPanel)
      .Method("Exit", &MainMenuManager::Exit)
      .Method("StartAnalytics", &MainMenuManager::StartAnalytics)
      .Method("PlayButton", &MainMenuManager::PlayButton)
      .Method("GotoLevelSelection", &MainMenuManager::GotoLevelSelection)
      .Method("SelectLevel", &MainMenuManager::SelectLevel)
      .Method("LockedLevel", &MainMenuManager::LockedLevel)
      .Check(CheckMenu);
}

// ---- creation and start ------------------------------------------------------------------------

void MainMenuManager::Awake() {
  // The first menu to wake takes the slot; while it is set, a later one leaves it as it is.
  if (!instance) instance = this;
  if (SoundManager* sounds = menus::Sounds()) sounds->SetMusicVolume(kMenuMusicVolume);
  // The wallet is copied into the label once; nothing in this class refreshes it afterwards.
  if (engine::Text* label = coinsText.Get())
    label->text = Str(world().store().GetInt(keys::kTotalCoins));
  if (AdsInappManager* ads = menus::Ads()) ads->ShowBanner();
}

void MainMenuManager::Start() {
  RefreshElements();
  LevelLocking();
  StartAnalytics();
  CrossPromoShow();
}

void MainMenuManager::RefreshElements() {
  // The mark follows the listener's actual volume, not a flag of its own: any volume above 0 hides
  // it, and 0 shows it.
  SetActive(soundStop, !(engine::AudioListener::Volume(world()) > 0));
}

void MainMenuManager::StartAnalytics() {
  services::AnalyticsService* analytics = world().GetService<services::AnalyticsService>();
  if (!analytics) {
    engine::Log::Error("MainMenuManager: no analytics service; events are not recorded");
    return;
  }
  // The continuation runs on a worker thread, perhaps after this menu is gone: it holds only the
  // shared handle slot and the service, which outlives the world.
  auto slot = app;
  // The app's address is stored on Available alone; with another status the slot keeps what it
  // held and the error is logged.
  analytics->CheckAndFixDependencies([slot, analytics](services::DependencyStatus status) {
    if (status == services::DependencyStatus::Available)
      slot->store(&analytics->DefaultApp());
    else
      engine::Log::Error(Str("analytics: could not resolve all dependencies: ",
                             services::DependencyStatusName(status)));
  });
}

// ---- panels ------------------------------------------------------------------------------------

void MainMenuManager::OpenPanel(GameObject* panel) {
  // Plays the tap itself, so a caller that just switches panels needs no sound of its own. The
  // loading overlay and the exit panel are not among the panels hidden here, which lets
  // GOTOCHARCTERSELECT switch panels while its overlay stays up.
  ButtonTap();
  SetActive(menu, false);
  SetActive(characterSelection, false);
  SetActive(levelSelection, false);
  SetActive(patientDetail, false);
  // A null panel leaves all four hidden.
  if (panel) panel->SetActive(true);
}

void MainMenuManager::GotoMenu() {
  ButtonTap();
  CrossPromoShow();
  OpenPanel(menu.Get());
}

void MainMenuManager::GotoCharacterSelection() {
  CrossPromoHide();
  StartSequence(GOTOCHARCTERSELECT());
}

engine::Sequence MainMenuManager::GOTOCHARCTERSELECT() {
  SetActive(loadingPanel, true);
  co_await engine::Wait(kCharacterOverlayWait);
  // Started but not awaited: the ad's waits run beside this sequence, and the panel opens after
  // kCharacterPanelWait whether or not an ad was shown.
  StartSequence(InterstitialSequence());
  co_await engine::Wait(kCharacterPanelWait);
  OpenPanel(characterSelection.Get());
  co_await engine::Wait(kCharacterOverlayRest);
  SetActive(loadingPanel, false);
}

engine::Sequence MainMenuManager::InterstitialSequence() {
  co_await engine::Wait(0);  // a later frame, never at once
  if (AdsInappManager* ads = menus::Ads()) ads->ShowInterstitial();
  co_await engine::Wait(kInterstitialRest);
}

void MainMenuManager::SelectCharacter(int index) {
  ButtonTap();
  world().store().SetInt(keys::kSelectedCharacter, index);
  // The views are all hidden first, since the one from an earlier pick may still be active inside
  // the panel.
  for (const Ref<GameObject>& details : patientDetails) SetActive(details, false);
  // With four views, 0 to 3 show one of them; 4 or -1 logs an error and the panel opens with none.
  // The negative test has to come before the cast, which would turn -1 into a huge index.
  if (index >= 0 && index < static_cast<int>(patientDetails.size()))
    SetActive(patientDetails[static_cast<size_t>(index)], true);
  else
    engine::Log::Error(Str("MainMenuManager: no patient details for character ", index));
  OpenPanel(patientDetail.Get());
}

void MainMenuManager::GotoPatientDetails() {
  OpenPanel(patientDetail.Get());
}

void MainMenuManager::SoundToggle() {
  SoundManager* sounds = menus::Sounds();
  // The listener's volume decides the direction, by the same test as in RefreshElements, so the
  // toggle and the mark shown at the start agree.
  if (engine::AudioListener::Volume(world()) > 0) {
    SetActive(soundStop, true);
    if (sounds) sounds->SetSoundVolume(0);
  } else {
    SetActive(soundStop, false);
    if (sounds) sounds->SetSoundVolume(1);
  }
  if (!sounds) engine::Log::Warning("MainMenuManager: no sound manager to switch the sound");
}

void MainMenuManager::RateUs() {
  ButtonTap();
  if (Rating* rating = world().FindObjectOfType<Rating>())
    rating->OpenRating();
  else
    engine::Log::Warning("MainMenuManager: no rating dialog among the scene objects");
}

void MainMenuManager::MoreGames() {
  ButtonTap();
  if (AdsInappManager* ads = menus::Ads()) ads->MoreGames();
}

void MainMenuManager::Privacy() {
  ButtonTap();
  if (AdsInappManager* ads = menus::Ads()) ads->PrivacyPolicy();
}

void MainMenuManager::ShowExitPanel() {
  ButtonTap();
  CrossPromoHide();
  SetActive(exitPanel, true);
}

// The counterpart of ShowExitPanel: a refusal undoes both its steps, bringing the icon back and
// closing the panel. Consent keeps the icon hidden and loads the exit scene, where ExitApp takes
// over.
void MainMenuManager::Exit(bool consent) {
  ButtonTap();
  if (consent) {
    CrossPromoHide();
    world().scenes().LoadScene(kExitScene);
  } else {
    CrossPromoShow();
    SetActive(exitPanel, false);
  }
}

// ---- level selection ---------------------------------------------------------------------------

void MainMenuManager::LevelLocking() {
  // Everything is locked first and then opened from the store, so the result does not depend on
  // how the buttons were authored.
  for (const Ref<GameObject>& entry : levelButtons) {
    GameObject* go = entry.Get();
    if (!go) continue;
    if (auto* button = go->GetComponent<engine::Button>()) button->interactable = false;
    if (auto* shine = go->GetComponent<engine::ShineEffect>()) shine->SetEnabled(false);
  }
  engine::SettingsStore& store = world().store();
  const int count = static_cast<int>(levelButtons.size());
  // The stored value is the index of the newest open level, not a count, hence the <=: a value of
  // 2 opens buttons 0, 1 and 2, and a negative value opens none.
  for (int i = 0; i <= store.GetInt(keys::kUnlockedLevels); ++i) {
    // Stopping at the first index past the list gives one error for a stored value that is too
    // large, instead of one for each index beyond the end.
    if (i >= count) {
      engine::Log::Error(Str("MainMenuManager: no level button for unlocked level ", i));
      break;
    }
    if (GameObject* go = levelButtons[static_cast<size_t>(i)].Get())
      if (auto* button = go->GetComponent<engine::Button>()) button->interactable = true;
  }
  const int newest = store.GetInt(keys::kUnlockedLevels);
  // Just the newest open level shines; with 2 stored, that is button 2. The range is tested again
  // because the loop above may have stopped short of this index.
  if (newest >= 0 && newest < count)
    if (GameObject* go = levelButtons[static_cast<size_t>(newest)].Get())
      if (auto* shine = go->GetComponent<engine::ShineEffect>()) shine->SetEnabled(true);
}

void MainMenuManager::PlayButton() {
  ButtonTap();
  OpenPanel(levelSelection.Get());
  CrossPromoHide();
}

void MainMenuManager::GotoLevelSelection() {
  OpenPanel(levelSelection.Get());
}

void MainMenuManager::SelectLevel(int index) {
  ButtonTap();
  // Stored before the load begins, because the gameplay scene reads it as it starts: LevelLabel
  // shows index 4 as level 5.
  world().store().SetInt(keys::kSelectedLevel, index);
  StartSequence(LoadGameplay());
}

void MainMenuManager::LockedLevel(int index) {
  // The shake is optional: an index outside the list, an empty entry or a button without a
  // LockedMark skips it, and the notice below still appears.
  if (index >= 0 && index < static_cast<int>(levelButtons.size()))
    if (GameObject* go = levelButtons[static_cast<size_t>(index)].Get())
      if (auto* mark = go->GetComponent<LockedMark>()) mark->Shake();
  // Levels open one after the other: the newest open one is the way on (shown from 1).
  const int newest = world().store().GetInt(keys::kUnlockedLevels);
  // With 2 stored, buttons 0 to 2 are open and the text gets 3, the number of the level at index 2
  // as players count.
  NoticeOverlay::Show(
      world(), world().content().strings().Format("notice.finish_level_first", {Str(newest + 1)}));
}

engine::Sequence MainMenuManager::LoadGameplay() {
  SetActive(loadingPanel, true);
  co_await engine::Wait(kGameplayInterstitialWait);
  // The ad is asked for while the overlay is up; the scene load follows after a fixed wait that
  // does not depend on when the ad ends.
  if (AdsInappManager* ads = menus::Ads()) ads->ShowInterstitial();
  co_await engine::Wait(kGameplayLoadWait);
  engine::SceneManager& scenes = world().scenes();
  // The gameplay scene has to come directly after the menu in the build order: a menu at index 1
  // loads scene 2. A scene placed between them would be loaded instead.
  scenes.LoadScene(scenes.activeSceneBuildIndex() + 1);
}

}  // namespace heelwell::game
