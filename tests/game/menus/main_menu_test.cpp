// The main menu through its buttons, pressed where the player sees them: the wallet and the sound
// toggle, the patients, the timed way into the character selection, the links, the exit panel
// and the exit scene, the level buttons with their locking and shine, and the way into a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/audio/audio_install.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/store/memory_store.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/locked_mark.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/menus/menus_fixture.hpp"
#include "game/menus/rating.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {
namespace {

using engine::Arg;
using engine::GameObject;
using testing::MenusWorld;

// Shared helpers for the menu tests. gtest builds a new fixture for each test, so each starts with
// its own world; the store must be filled before StartMenu when a test is about what the menu
// reads on opening.
class MainMenu : public ::testing::Test {
 protected:
  MainMenuManager& Menu() {
    MainMenuManager* m = MainMenuManager::instance.Get();
    // Throws because a gtest ASSERT cannot be used in a function that returns a value. gtest
    // reports the exception as a failure of the running test.
    if (!m) throw std::runtime_error("no main menu");
    return *m;
  }
  // An unset reference counts as not shown, and so does an active object under an inactive parent.
  static bool Shown(const engine::Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
  // The panel that the menu shows, by the name of its field.
  std::string OpenPanel() {
    // Joins the names of the visible panels with spaces, so comparing with one name also proves
    // that the other three are closed. If two were open, the result would be "menu levelSelection"
    // and the comparison would fail.
    MainMenuManager& m = Menu();
    std::string out;
    if (Shown(m.menu)) out += "menu ";
    if (Shown(m.characterSelection)) out += "characterSelection ";
    if (Shown(m.patientDetail)) out += "patientDetail ";
    if (Shown(m.levelSelection)) out += "levelSelection ";
    return out.empty() ? out : out.substr(0, out.size() - 1);
  }
  // Dereferences the instance unchecked, so it may be called only once StartMenu has brought the
  // cross promotion up.
  CrossPromo& Promo() { return *CrossPromo::i.Get(); }
  // The icon is asked to show (it waits for a picture) and is not held hidden.
  bool IconAsked() { return Promo().showPending() && !Promo().hidden(); }
  // Reads as false when there is no ads manager, so it can be polled at any time.
  bool AdShowing() {
    auto* ads = AdsInappManager::instance.Get();
    return ads && Shown(ads->loadingAdPanel);
  }

  MenusWorld w;
};

TEST_F(MainMenu, FirstStartReadsNoCoinsWithSoundOnAndTheMainPanel) {
  w.StartMenu();
  EXPECT_EQ(Menu().coinsText->text, "0");
  EXPECT_FALSE(Shown(Menu().soundStop));
  EXPECT_EQ(OpenPanel(), "menu");
  EXPECT_EQ(w.store().GetFloat(keys::kMusicVolume), 1.0f);
  EXPECT_TRUE(IconAsked());
  EXPECT_GE(w.ads().CountCalls(services::FakeAdCall::CreateBannerView), 1);
  EXPECT_EQ(w.analytics().Checks(), 1);
  ASSERT_NE(Menu().analyticsApp(), nullptr);
  EXPECT_EQ(Menu().analyticsApp(), &w.analytics().DefaultApp());
  // The managers that the splash made are still there, each registered once.
  EXPECT_NE(SoundManager::instance.Get(), nullptr);
  EXPECT_NE(AdsInappManager::instance.Get(), nullptr);
  EXPECT_NE(CrossPromo::i.Get(), nullptr);
  EXPECT_NE(Rating::instance.Get(), nullptr);
}

TEST_F(MainMenu, TheCoinsLabelShowsTheWalletAsTheMenuOpens) {
  w.store().SetInt(keys::kTotalCoins, 120);
  w.StartMenu();
  EXPECT_EQ(Menu().coinsText->text, "120");
  // Changes the wallet behind the open menu, then steps three frames to give a label that follows
  // the store the chance to change.
  w.store().SetInt(keys::kTotalCoins, 170);
  w.Step(3);
  EXPECT_EQ(Menu().coinsText->text, "120") << "the menu label is set once";
}

TEST_F(MainMenu, AnAnalyticsCheckThatFailsIsLoggedAndTheMenuWorksOn) {
  // Created before the menu starts, so that it catches the error logged by the check during the
  // start.
  engine::LogCapture log;
  w.analytics().SetStatus(services::DependencyStatus::UnavailableUpdateRequired);
  w.StartMenu();
  EXPECT_EQ(Menu().analyticsApp(), nullptr);
  EXPECT_EQ(log.CountContaining("UnavailableUpdateRequired", engine::LogLevel::Error), 1);
  w.Tap("MainMenuManager", "PlayButton");
  EXPECT_EQ(OpenPanel(), "levelSelection");
}

TEST_F(MainMenu, WithTheSoundOffTheMarkShowsAndOneToggleTurnsTheSoundOn) {
  // The volume is stored before the start, because the test is about a menu that opens with the
  // sound already off.
  w.store().SetFloat(keys::kSoundVolume, 0.0f);
  w.StartMenu();
  EXPECT_TRUE(Shown(Menu().soundStop));
  EXPECT_EQ(engine::AudioListener::Volume(w.world()), 0.0f);

  // The mark, the listener's volume and the stored volume must change together. The second toggle
  // below brings the three back to silence.
  w.Tap("MainMenuManager", "SoundToggle");
  EXPECT_FALSE(Shown(Menu().soundStop));
  EXPECT_EQ(engine::AudioListener::Volume(w.world()), 1.0f);
  EXPECT_EQ(w.store().GetFloat(keys::kSoundVolume), 1.0f);

  w.Tap("MainMenuManager", "SoundToggle");
  EXPECT_TRUE(Shown(Menu().soundStop));
  EXPECT_EQ(engine::AudioListener::Volume(w.world()), 0.0f);
  EXPECT_EQ(w.store().GetFloat(keys::kSoundVolume), 0.0f);
}

TEST_F(MainMenu, ChoosingTheThirdPatientShowsOnlyHerDetails) {
  w.StartMenu();
  w.Tap("MainMenuManager", "GotoCharacterSelection");
  // Just past the 3 seconds for which the overlay stays up, as measured in CharacterSelectionWay.
  w.StepSeconds(3.1f);
  ASSERT_EQ(OpenPanel(), "characterSelection");
  // Characters are numbered from zero, so 2 is the third patient, and the same number picks the
  // view in patientDetails.
  w.Tap("MainMenuManager", "SelectCharacter", Arg(int32_t{2}));
  EXPECT_EQ(w.store().GetInt(keys::kSelectedCharacter), 2);
  EXPECT_EQ(OpenPanel(), "patientDetail");
  const auto& views = Menu().patientDetails;
  ASSERT_EQ(views.size(), 4u);
  for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(Shown(views[i]), i == 2) << "view " << i;
  EXPECT_EQ(views[2]->name(), "LinDetails");

  // The details lead on to the level selection, or back to the patients.
  w.Tap("MainMenuManager", "OpenPanel", Arg(Menu().characterSelection));
  EXPECT_EQ(OpenPanel(), "characterSelection");
  // Choosing another patient has to hide the earlier view as well as show the new one.
  w.Tap("MainMenuManager", "SelectCharacter", Arg(int32_t{0}));
  EXPECT_TRUE(Shown(views[0]));
  EXPECT_FALSE(Shown(views[2]));
  w.Tap("MainMenuManager", "GotoLevelSelection");
  EXPECT_EQ(OpenPanel(), "levelSelection");
}

class CharacterSelectionWay : public MainMenu, public ::testing::WithParamInterface<bool> {};

// With an interstitial ready, the sequence is the ad at 1.5 s, the panel at 2.8 s and the overlay
// gone at 3.0 s. Without one, the last two times must stay the same.
TEST_P(CharacterSelectionWay, KeepsTheOverlayUpForThreeSecondsWithTheInterstitialInside) {
  const bool adReady = GetParam();
  w.StartMenu();
  if (adReady) w.ReadyInterstitial();
  MainMenuManager& m = Menu();
  w.Tap("MainMenuManager", "GotoCharacterSelection");
  EXPECT_TRUE(Shown(m.loadingPanel));
  EXPECT_TRUE(Promo().hidden());
  const float dt = w.world().fixedStep;

  // The limit of 2 seconds lies between the ad's time and the panel's. Without an ad the wait runs
  // out here, still before the panel opens, so the next measurement can pick up from there.
  const float toAd = w.StepUntil([&] { return AdShowing(); }, 2.0f);
  if (adReady) {
    EXPECT_NEAR(toAd, 1.5f, 2.5f * dt) << "the interstitial is asked for after 1.5 s";
  } else {
    EXPECT_FALSE(AdShowing());
  }
  const float toPanel = w.StepUntil([&] { return OpenPanel() == "characterSelection"; }, 3.0f);
  // The two waits are added, since both count from the tap: 1.5 + 1.3 with an ad, 2.0 + 0.8
  // without. The tolerance of two and a half steps absorbs the rounding of each wait to whole
  // steps.
  EXPECT_NEAR(toAd + toPanel, 2.8f, 2.5f * dt);
  EXPECT_TRUE(Shown(m.loadingPanel)) << "the panel opens under the overlay";
  const float toDown = w.StepUntil([&] { return !Shown(m.loadingPanel); }, 1.0f);
  EXPECT_NEAR(toDown, 0.2f, 1.5f * dt);
  EXPECT_EQ(OpenPanel(), "characterSelection");
}

INSTANTIATE_TEST_SUITE_P(Interstitial, CharacterSelectionWay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ready" : "NotReady"; });

TEST_F(MainMenu, TheIconHidesOffTheMainPanelAndComesBackWithIt) {
  w.StartMenu();
  w.Tap("MainMenuManager", "PlayButton");
  EXPECT_EQ(OpenPanel(), "levelSelection");
  EXPECT_TRUE(Promo().hidden());
  w.Tap("MainMenuManager", "GotoMenu");
  EXPECT_EQ(OpenPanel(), "menu");
  EXPECT_TRUE(IconAsked());
}

TEST_F(MainMenu, ExitNoBringsTheIconBackExitYesClosesTheGameInTheExitScene) {
  w.StartMenu();
  w.Tap("MainMenuManager", "ShowExitPanel");
  EXPECT_TRUE(Shown(Menu().exitPanel));
  EXPECT_TRUE(Promo().hidden());
  // The argument is the player's answer: false closes the panel, true goes on to the exit scene.
  w.Tap("MainMenuManager", "Exit", Arg(false));
  EXPECT_FALSE(Shown(Menu().exitPanel));
  EXPECT_TRUE(IconAsked());
  EXPECT_EQ(OpenPanel(), "menu");

  w.Tap("MainMenuManager", "ShowExitPanel");
  w.Tap("MainMenuManager", "Exit", Arg(true));
  EXPECT_TRUE(Promo().hidden());
  w.Step();
  ASSERT_EQ(w.Scene(), MenusWorld::kExitScene);
  // Counted after the exit scene is up, so that saves made earlier by the menu do not satisfy the
  // check below.
  const int saves = w.store().saveCount();
  const float toQuit = w.StepUntil([&] { return w.app().QuitRequested(); }, 3.0f);
  EXPECT_TRUE(w.app().QuitRequested());
  EXPECT_NEAR(toQuit, 1.5f, 2.5f * w.world().fixedStep);
  EXPECT_GT(w.store().saveCount(), saves) << "the store is committed before quitting";
}

class LevelLocking : public MainMenu, public ::testing::WithParamInterface<int> {};

TEST_P(LevelLocking, OnlyReachedLevelsWorkAndTheNewestShines) {
  const int unlocked = GetParam();
  // For 0 the key is left unset, so that case also covers a player who has never finished a level.
  if (unlocked > 0) w.store().SetInt(keys::kUnlockedLevels, unlocked);
  w.StartMenu();
  w.Tap("MainMenuManager", "PlayButton");
  const auto& buttons = Menu().levelButtons;
  // Taken from the content and not written here, so adding a level does not break the test as long
  // as the menu gets a button for it.
  const int levels = ReadLevelCount(heelwell::testing::TestContentDir()).count;
  ASSERT_EQ(static_cast<int>(buttons.size()), levels);
  for (int i = 0; i < levels; ++i) {
    const GameObject& go = *buttons[static_cast<size_t>(i)].Get();
    // The unlocked number is the highest playable index. With 4, buttons 0 to 4 work, number 4
    // alone shines, and those from 5 on show the lock.
    EXPECT_EQ(go.GetComponent<engine::Button>()->interactable, i <= unlocked) << "level " << i;
    EXPECT_EQ(go.GetComponent<engine::ShineEffect>()->enabled(), i == unlocked) << "level " << i;
    EXPECT_EQ(go.FindChild("Lock")->activeSelf(), i > unlocked) << "level " << i;
  }
  // A locked button does nothing.
  if (unlocked + 1 < levels) {
    // Must come before the tap on a playable button, since that one stores the selected level and
    // the check for a missing key would then fail. When the last level is unlocked, there is no
    // locked button to try.
    w.TapObject(*buttons[static_cast<size_t>(unlocked + 1)].Get());
    EXPECT_FALSE(w.store().HasKey(keys::kSelectedLevel));
    EXPECT_FALSE(Shown(Menu().loadingPanel));
  }
  w.TapObject(*buttons[static_cast<size_t>(unlocked)].Get());
  EXPECT_EQ(w.store().GetInt(keys::kSelectedLevel), unlocked);
  EXPECT_TRUE(Shown(Menu().loadingPanel));
}

INSTANTIATE_TEST_SUITE_P(Unlocked, LevelLocking, ::testing::Values(0, 4, 9),
                         [](const auto& info) { return "UpTo" + std::to_string(info.param); });

class LockedLevelTap : public MainMenu, public ::testing::WithParamInterface<int> {
 protected:
  // Where the button is drawn across the canvas, or nothing when it is not drawn.
  std::optional<float> DrawnX(const GameObject& button) {
    // Matches by the address of the button's object and in canvas space, so text or pictures drawn
    // by its children are not taken for the button.
    for (const engine::RenderItem& item : w.renderList().items)
      if (item.source == &button && item.space == engine::RenderSpace::Canvas) return item.center.x;
    return std::nullopt;
  }
};

TEST_P(LockedLevelTap, ShakesTheButtonAndNamesTheLevelToFinishFirst) {
  const int unlocked = GetParam();
  w.store().SetInt(keys::kUnlockedLevels, unlocked);
  w.StartMenu();
  w.Tap("MainMenuManager", "PlayButton");
  // Three past the newest playable level, to show that the notice names the level to finish now
  // and not the one before the tapped button. With 4 unlocked, button 7 is tapped and the notice
  // says level 5, as players count from one.
  const GameObject& locked = *Menu().levelButtons[static_cast<size_t>(unlocked + 3)].Get();
  w.Step();
  const std::optional<float> rest = DrawnX(locked);
  ASSERT_TRUE(rest);
  EXPECT_EQ(w.Notice(), "");

  w.TapObject(locked);
  const std::string notice = "Finish level " + std::to_string(unlocked + 1) + " first";
  EXPECT_EQ(w.Notice(), notice);
  EXPECT_TRUE(std::any_of(w.renderList().items.begin(), w.renderList().items.end(),
                          [&](const engine::RenderItem& item) {
                            return item.space == engine::RenderSpace::Overlay &&
                                   item.text == notice;
                          }))
      << "the notice is drawn over the menu";
  float farthest = 0;
  const float took = w.StepUntil(
      [&] {
        // The condition doubles as a probe: each time it is evaluated, it keeps the largest
        // distance from rest seen so far. Looking just at the end would miss the movement.
        farthest = std::max(farthest, std::abs(*DrawnX(locked) - *rest));
        return !locked.GetComponent<LockedMark>()->shaking();
      },
      2);
  EXPECT_GT(farthest, 5.0f) << "the button shook";
  EXPECT_NEAR(took, LockedMark::kShakeSeconds, 2 * w.world().fixedStep) << "a short shake";
  w.Step();
  // Compared exactly, without a tolerance, so the shake must restore the position and not merely
  // fade close to it.
  EXPECT_EQ(DrawnX(locked), rest) << "back where it was";
  EXPECT_FALSE(w.store().HasKey(keys::kSelectedLevel)) << "the locked level is not chosen";
  EXPECT_FALSE(Shown(Menu().loadingPanel));
  // A full notice time on top of the shake already stepped through, so the notice must have run
  // out by now.
  w.StepSeconds(NoticeOverlay::kSeconds);
  EXPECT_EQ(w.Notice(), "") << "the notice goes by itself";
}

INSTANTIATE_TEST_SUITE_P(Unlocked, LockedLevelTap, ::testing::Values(0, 4),
                         [](const auto& info) { return "UpTo" + std::to_string(info.param); });

class ChoosingALevel : public MainMenu, public ::testing::WithParamInterface<bool> {};

TEST_P(ChoosingALevel, StoresItAtOnceAndBuildsItInTheGameplaySceneTwoSecondsLater) {
  const bool adReady = GetParam();
  // Unlocking up to 5 puts level 3 within reach. Character 3 is the last of the four, so a
  // fallback to the first one would be noticed below.
  w.store().SetInt(keys::kUnlockedLevels, 5);
  w.store().SetInt(keys::kSelectedCharacter, 3);
  w.StartMenu();
  if (adReady) w.ReadyInterstitial();
  w.Tap("MainMenuManager", "PlayButton");
  w.Tap("MainMenuManager", "SelectLevel", Arg(int32_t{3}));
  EXPECT_EQ(w.store().GetInt(keys::kSelectedLevel), 3);
  EXPECT_TRUE(Shown(Menu().loadingPanel));
  const float dt = w.world().fixedStep;

  // As in CharacterSelectionWay, the limit lies between the ad at 1 s and the scene at 2 s, so the
  // sum of the two waits is comparable with and without an ad.
  const float toAd = w.StepUntil([&] { return AdShowing(); }, 1.5f);
  if (adReady) {
    EXPECT_NEAR(toAd, 1.0f, 1.5f * dt) << "the interstitial is asked for after the first second";
  }
  const float toScene = w.StepUntil([&] { return w.Scene() == MenusWorld::kGameplayScene; }, 3.0f);
  ASSERT_EQ(w.Scene(), MenusWorld::kGameplayScene);
  EXPECT_NEAR(toAd + toScene, 2.0f, 2.5f * dt);
  w.Step();
  GameManager* gm = GameManager::instance.Get();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->levelIndex, 3);
  ASSERT_GT(gm->levels.size(), 3u);
  EXPECT_EQ(gm->currentTasksListBackFoot.size(), gm->levels[3].objectivesBackFoot.size());
  // The menu stores 1.0 on a first start, so 0.2 shows that entering the level turned the music
  // down.
  EXPECT_EQ(w.store().GetFloat(keys::kMusicVolume), 0.2f);
  EXPECT_NE(GameSoundsManager::Play.Get(), nullptr) << "the level's sound-effect player";
  // Theo's body and skin tone.
  EXPECT_TRUE(gm->characters[3]->activeSelf());
  EXPECT_EQ(gm->BackFoot->GetComponent<engine::SpriteRenderer>()->sprite->name(), "foot_back_deep");
  gm->FrontFoot->SetActive(true);  // as the switch to the front foot does; it wakes then
  EXPECT_EQ(gm->FrontFoot->GetComponent<engine::SpriteRenderer>()->sprite->name(),
            "foot_front_deep");
}

INSTANTIATE_TEST_SUITE_P(Interstitial, ChoosingALevel, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ready" : "NotReady"; });

// The pointer to member names which of the manager's address tables the method should use, so the
// expected page is read from the live manager and not repeated here.
struct LinkCase {
  const char* method;
  std::vector<std::string> AdsInappManager::*table;
};

TEST_F(MainMenu, MoreGamesAndPrivacyOpenThePublishersPages) {
  w.StartMenu();
  AdsInappManager& ads = *AdsInappManager::instance.Get();
  for (const LinkCase c : {LinkCase{"MoreGames", &AdsInappManager::moreGamesUrls},
                           LinkCase{"Privacy", &AdsInappManager::privacyPolicyUrls}}) {
    w.Tap("MainMenuManager", c.method);
    // Fatal, because calling back() on an empty list is undefined.
    ASSERT_FALSE(w.app().OpenedUrls().empty()) << c.method;
    EXPECT_EQ(w.app().OpenedUrls().back(), (ads.*c.table)[static_cast<size_t>(ads.selectStore)])
        << c.method;
  }
  // Two taps and two pages in total, so neither tap opened a second page.
  EXPECT_EQ(w.app().OpenedUrls().size(), 2u);
}

}  // namespace
}  // namespace heelwell::game
