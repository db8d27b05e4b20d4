// The four scenes in the running game (real store, simulated ads and consent, the window's
// pointer path): from the splash through the menu into a level, back to the menu and out through
// the exit scene, which ends the main loop. With HEELWELL_MENU_SHOTS set to a folder, a picture
// of each scene is written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/game_runtime.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "services/app/desktop_app_service.hpp"

namespace heelwell::game {
namespace {

using engine::Vec2;

class MenusRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir_ =
        std::filesystem::temp_directory_path() /
        ("heelwell-menus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir_);
    if (const char* shots = std::getenv("HEELWELL_MENU_SHOTS")) shots_ = shots;
  }
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(dataDir_);
  }

  void Start(const std::string& consent = "other") {
    app::AppOptions options;
    options.headless = true;
    options.dataDir = dataDir_;
    options.consentRegion = consent;
    // No ad ever fills: the walk is not held up by full-screen ads, which take real time.
    options.ads = "fill=0";
    std::string error;
    game_ = app::GameRuntime::Create(options, &error);
    ASSERT_NE(game_, nullptr) << error;
  }

  engine::World& world() { return game_->world(); }
  int Scene() { return world().scenes().activeSceneBuildIndex(); }

  // Frames until `done` holds, at most `seconds` of game time; false when the game quit first.
  bool Until(const std::function<bool()>& done, float seconds) {
    const int frames = static_cast<int>(seconds / world().fixedStep) + 1;
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (!game_->Frame()) return done();
    }
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Frame();
  }

  // The live button whose click calls `component`.`method` (with `arg`, when given).
  engine::Button* FindButton(const std::string& component, const std::string& method,
                             const std::optional<engine::Arg>& arg = std::nullopt) {
    for (engine::GameObject* root : world().RootObjects())
      for (engine::Button* b : root->GetComponentsInChildren<engine::Button>())
        for (const auto& c : b->onClick.calls)
          if (c.component == component && c.method == method && (!arg || c.arg == *arg)) return b;
    return nullptr;
  }

  // A tap on the centre of the button, through the window's pointer.
  void TapButton(engine::Button& button) {
    const engine::Rect r =
        engine::CanvasLayout::PlacementOf(button.gameObject(), {1080, 1920}).rect;
    const Vec2 pixel{(r.x + r.width / 2) * world().screenWidth() / 1080.0f,
                     (r.y + r.height / 2) * world().screenHeight() / 1920.0f};
    world().pointer().screenPosition = pixel;
    world().pointer().down = true;
    game_->Frame();
    world().pointer().down = false;
    game_->Frame();
  }
  void Tap(const std::string& component, const std::string& method,
           const std::optional<engine::Arg>& arg = std::nullopt) {
    engine::Button* b = FindButton(component, method, arg);
    ASSERT_NE(b, nullptr) << component << "." << method;
    TapButton(*b);
  }

  // The text of a label of the level screen's top band, by its object's name.
  std::string HudText(const std::string& name) {
    for (engine::GameObject* root : world().RootObjects())
      if (root->name() == "LevelCanvas")
        for (engine::Text* t : root->GetComponentsInChildren<engine::Text>())
          if (t->gameObject().name() == name) return t->text;
    return "<none>";
  }

  void Shot(const std::string& name) {
    if (shots_.empty()) return;
    std::filesystem::create_directories(shots_);
    game_->Screenshot(shots_ / (name + ".png"));
  }

  std::filesystem::path dataDir_, shots_;
  std::unique_ptr<app::GameRuntime> game_;
};

TEST_F(MenusRuntimeTest, FromTheSplashIntoALevelAndOutThroughTheExitScene) {
  Start();
  ASSERT_TRUE(Until([&] { return Scene() == 0; }, 1));
  Frames(150);  // the loading bar fills
  Shot("splash");
  Tap("SplashManager", "Tapped");
  ASSERT_TRUE(Until([&] { return Scene() == 1; }, 3));
  Frames(30);
  Shot("menu");

  Tap("MainMenuManager", "RateUs");
  Frames(20);
  Shot("menu_rating");
  Tap("Rating", "StarSelected", engine::Arg(int32_t{3}));
  Frames(20);
  Shot("menu_rating_chosen");
  Tap("Rating", "CloseRateUs");
  Tap("MainMenuManager", "GotoCharacterSelection");
  ASSERT_TRUE(Until(
      [&] {
        return !FindButton("MainMenuManager", "GotoCharacterSelection") &&
               FindButton("MainMenuManager", "SelectCharacter");
      },
      4));
  Frames(20);
  Shot("menu_patients");
  Tap("MainMenuManager", "SelectCharacter", engine::Arg(int32_t{1}));
  Frames(5);
  Shot("menu_patient_details");
  Tap("MainMenuManager", "GotoLevelSelection");
  Frames(5);
  Shot("menu_levels");
  Tap("MainMenuManager", "SelectLevel", engine::Arg(int32_t{0}));
  ASSERT_TRUE(Until([&] { return Scene() == 2; }, 4));
  Frames(30);
  ASSERT_NE(GameManager::instance.Get(), nullptr);
  Shot("gameplay");

  Tap("GameManager", "Pause");
  Frames(5);
  Shot("gameplay_pause");
  Tap("GameManager", "GotoMenu");
  ASSERT_TRUE(Until([&] { return Scene() == 1; }, 4));
  Frames(5);
  Tap("MainMenuManager", "ShowExitPanel");
  Frames(5);
  Shot("menu_exit");
  Tap("MainMenuManager", "Exit", engine::Arg(true));
  ASSERT_TRUE(Until([&] { return Scene() == 3; }, 1));
  Frames(10);
  Shot("exit");
  EXPECT_FALSE(Until([&] { return false; }, 3)) << "the exit scene quits";
  EXPECT_TRUE(game_->appService().QuitRequested());
}

TEST_F(MenusRuntimeTest, TheLevelScreensPanelsLeadWhereTheirButtonsSay) {
  Start();
  ASSERT_TRUE(Until([&] { return Scene() == 0; }, 1));
  Tap("SplashManager", "Tapped");
  ASSERT_TRUE(Until([&] { return Scene() == 1; }, 3));
  Frames(2);
  Tap("MainMenuManager", "PlayButton");
  Tap("MainMenuManager", "SelectLevel", engine::Arg(int32_t{0}));
  ASSERT_TRUE(Until([&] { return Scene() == 2; }, 4));
  Frames(2);
  GameManager& gm = *GameManager::instance.Get();
  engine::GameObject& timeout = *gm.timeoutPanel.Get();

  // The clock runs out: the time-out panel; paying without coins shows the not-enough-coins
  // panel, whose close button takes it down again.
  ASSERT_TRUE(Until([&] { return timeout.activeSelf(); }, gm.currentTime + 2));
  Frames(2);
  Shot("gameplay_timeout");
  Tap("GameManager", "AddTimeByCoins");
  EXPECT_TRUE(gm.outOfCashPanel->activeSelf());
  Frames(2);
  Shot("gameplay_out_of_cash");
  TapButton(*gm.outOfCashPanel->FindChild("CloseButton")->GetComponent<engine::Button>());
  EXPECT_FALSE(gm.outOfCashPanel->activeSelf());
  EXPECT_TRUE(timeout.activeSelf());

  // With coins, paying buys a minute.
  world().store().SetInt(keys::kTotalCoins, 120);
  Tap("GameManager", "AddTimeByCoins");
  EXPECT_FALSE(timeout.activeSelf());
  EXPECT_EQ(world().store().GetInt(keys::kTotalCoins), 70);
  Frames(1);
  EXPECT_EQ(HudText("Coins"), "70") << "the level screen's coins follow the wallet";
  EXPECT_EQ(HudText("Label"), "Level 1");
  EXPECT_GT(gm.currentTime, 58.0f);

  // Giving up fails the level; trying again builds it anew.
  ASSERT_TRUE(Until([&] { return timeout.activeSelf(); }, gm.currentTime + 2));
  Tap("GameManager", "LevelFailed");
  EXPECT_TRUE(gm.levelFailPanel->activeSelf());
  Frames(2);
  Shot("gameplay_failed");
  const engine::Ref<GameManager> first(&gm);
  Tap("GameManager", "Restart");
  ASSERT_TRUE(Until([&] { return !first && GameManager::instance; }, 1));
  GameManager& again = *GameManager::instance.Get();
  Frames(2);
  EXPECT_FALSE(again.timeoutPanel->activeSelf());

  // Completed (as the sequencer ends a level): the panel with the coins, then the next level.
  again.LevelCompleted();
  ASSERT_TRUE(Until([&] { return again.levelCompletePanel->activeSelf(); }, 3));
  Frames(30);
  Shot("gameplay_complete");
  EXPECT_EQ(world().store().GetInt(keys::kTotalCoins), 120);
  const engine::Ref<GameManager> second(&again);
  Tap("GameManager", "NextLevel");
  ASSERT_TRUE(Until([&] { return !second && GameManager::instance; }, 1));
  EXPECT_EQ(GameManager::instance->levelIndex, 1);
  Frames(1);
  EXPECT_EQ(HudText("Label"), "Level 2");
}

}  // namespace
}  // namespace heelwell::game
