// The desktop's keys, pressed as a player presses them (through the same path the window's key
// events take): Escape pauses and resumes a level and goes back through the menus, M switches the
// sound, F12 writes a real picture of the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "engine/audio/audio_install.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/notices/notice_overlay.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// A reference that holds no object counts as not shown, and the check comes first so that nothing
// empty is dereferenced. An object that is itself active but sits under an inactive parent is not
// shown either.
bool Shown(const engine::Ref<engine::GameObject>& panel) {
  return panel.Get() && panel->activeInHierarchy();
}

// A function that returns a value can't use ASSERT, so a failure is only recorded here and each
// caller checks for null itself. The game works in the given folder, so the tests declare the
// folder first and it is destroyed last.
std::unique_ptr<GameRuntime> NewGame(const testing::ScratchDir& dir) {
  AppOptions options;
  options.dataDir = dir.path();
  options.headless = true;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
  EXPECT_NE(game, nullptr) << error;
  return game;
}

void Frames(GameRuntime& game, int n) {
  for (int i = 0; i < n; ++i) game.Frame();
}

TEST(ShortcutKeys, EscapeGoesBackThroughTheMenusAndAsksBeforeLeaving) {
  testing::ScratchDir dir("heelwell-keys");
  std::unique_ptr<GameRuntime> game = NewGame(dir);
  ASSERT_NE(game, nullptr);
  // The order follows the screens: the splash has to be tapped away before the menu's Play button
  // can be.
  ASSERT_TRUE(testing::TapButton(*game, "SplashManager", "Tapped"));
  ASSERT_TRUE(testing::TapButton(*game, "MainMenuManager", "PlayButton"));
  Frames(*game, 30);
  game::MainMenuManager* menu = game::MainMenuManager::instance.Get();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(Shown(menu->levelSelection));

  struct Step {
    const char* after;
    bool main, levels, exitQuestion;
  };
  // The steps build on each other, each key press starting from the screen the last one left. The
  // exit question lies over the main screen, so both are shown in the second step.
  const Step steps[] = {
      {"the level selection: back to the main screen", true, false, false},
      {"the main screen: the exit question", true, false, true},
      {"the exit question: closed, the game stays", true, false, false},
  };
  for (const Step& step : steps) {
    game->ApplyKey("Escape");
    Frames(*game, 10);
    EXPECT_EQ(Shown(menu->menu), step.main) << step.after;
    EXPECT_EQ(Shown(menu->levelSelection), step.levels) << step.after;
    EXPECT_EQ(Shown(menu->exitPanel), step.exitQuestion) << step.after;
  }
  EXPECT_EQ(game->world().scenes().activeSceneBuildIndex(), 1) << "still in the menu";
}

TEST(ShortcutKeys, EscapePausesALevelAndResumesIt) {
  testing::ScratchDir dir("heelwell-keys");
  std::string error;
  std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  game::GameManager* level = game::GameManager::instance.Get();
  ASSERT_NE(level, nullptr);
  // The interstitial that comes as a level starts takes the key while it is up.
  const game::AdsInappManager* ads = game::AdsInappManager::instance.Get();
  ASSERT_NE(ads, nullptr);
  // Waits at most 1200 frames, so an ad that never goes away fails the assertion below instead of
  // hanging the test.
  for (int i = 0; i < 1200 && ads->CoversScreen(); ++i) game->Frame();
  ASSERT_FALSE(ads->CoversScreen());
  Frames(*game, 10);
  game->ApplyKey("Escape");
  Frames(*game, 10);
  EXPECT_TRUE(Shown(level->pausePanel));
  // The panel alone would not prove a pause; the level's clock must have stopped too, and must run
  // again after the second press.
  EXPECT_FALSE(level->runningTime);
  game->ApplyKey("Escape");
  Frames(*game, 10);
  EXPECT_FALSE(Shown(level->pausePanel));
  EXPECT_TRUE(level->runningTime);
}

TEST(ShortcutKeys, MSwitchesTheSoundAsItsButtonDoes) {
  testing::ScratchDir dir("heelwell-keys");
  std::unique_ptr<GameRuntime> game = NewGame(dir);
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(testing::TapButton(*game, "SplashManager", "Tapped"));
  Frames(*game, 300);
  game::MainMenuManager* menu = game::MainMenuManager::instance.Get();
  ASSERT_NE(menu, nullptr);
  engine::World& world = game->world();
  const float on = engine::AudioListener::Volume(world);
  // The key is a switch, so the test needs the sound on at the start; from silence the first press
  // would turn it on instead.
  ASSERT_GT(on, 0.0f);
  game->ApplyKey("M");
  Frames(*game, 5);
  EXPECT_EQ(engine::AudioListener::Volume(world), 0.0f);
  EXPECT_TRUE(Shown(menu->soundStop)) << "the sound button shows it is off";
  game->ApplyKey("M");
  Frames(*game, 5);
  EXPECT_GT(engine::AudioListener::Volume(world), 0.0f);
  EXPECT_FALSE(Shown(menu->soundStop));
}

TEST(ShortcutKeys, F12WritesARealPictureWithTheNextFreeNumber) {
  testing::ScratchDir dir("heelwell-keys");
  std::unique_ptr<GameRuntime> game = NewGame(dir);
  ASSERT_NE(game, nullptr);
  Frames(*game, 5);
  // The first picture is saved by a direct call and the second through the key. Getting 001 and
  // then 002 shows that both share one numbering and that the key doesn't overwrite the earlier
  // file.
  const std::optional<std::filesystem::path> first = game->SaveNumberedScreenshot();
  game->ApplyKey("F12");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filename(), "screenshot-001.png");
  game::NoticeOverlay* notice = game->world().GetSystem<game::NoticeOverlay>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Current(), "Screenshot saved: screenshot-002.png") << "a notice names the file";
  const auto second = dir.path() / "screenshots" / "screenshot-002.png";
  ASSERT_TRUE(std::filesystem::exists(second));
  const std::string bytes = testing::ReadWholeFile(second);
  // A file with only a signature would be 8 bytes long, so this asks for real content behind it.
  ASSERT_GT(bytes.size(), 1000u);
  // The eight bytes every PNG file begins with, compared as raw bytes since the first is not
  // ASCII.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace heelwell::app
