// A soft-lock a player met in the first level and nobody reproduced: the clock ran out while the
// pin was at work on a blister; with too few coins for more time the player watched a rewarded ad
// for coins and paid; then all the blisters were popped but the task never completed. The same
// road, through the pointer, must end in the level's fireworks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "app/autoplay.hpp"
#include "app/autoplay/scene_view.hpp"
#include "app/autoplay/task_hand.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

bool Up(const engine::Ref<engine::GameObject>& panel) {
  return panel.Get() && panel->activeInHierarchy();
}

TEST(TimeOutMidTask, TheFirstLevelFinishesAfterATimeOutPaidForWithARewardedAdsCoins) {
  testing::ScratchDir dir;
  AppOptions options;
  options.dataDir = dir.path();
  options.level = 0;
  options.ads = "fill=1";  // the rewarded ad comes
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  AutoplayOptions hands;
  hands.level = 0;
  hands.marginSeconds = -1000;  // the hands stop as the level begins
  std::FILE* quiet = std::tmpfile();
  PlayThrough(*game, hands, quiet);
  std::fclose(quiet);
  game->store().SetInt(game::keys::kTotalCoins, 10);
  engine::World& world = game->world();
  game::GameManager* gm = game::GameManager::instance.Get();
  ASSERT_NE(gm, nullptr);

  engine::Vec2 finger = world.pointer().screenPosition;
  bool down = false;
  autoplay::TaskHand hand(world, finger, down);
  autoplay::SceneView view;
  const auto frame = [&] {
    world.pointer().screenPosition = finger;
    world.pointer().down = down;
    game->Frame();
  };
  const auto until = [&](const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / world.fixedStep); ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  };
  // The hand at the tasks until the pin has been at work on a blister of the second task.
  ASSERT_TRUE(until(
      [&] {
        view.Gather(world);
        const std::optional<int> contact = hand.Act(view, autoplay::CurrentTask(*gm));
        return gm->taskIndex == 1 && contact && *contact >= 10;
      },
      60));
  // The finger stays on the pin until the clock has run out.
  ASSERT_TRUE(until([&] { return Up(gm->timeoutPanel); }, 200));
  hand.Release();
  frame();
  ASSERT_TRUE(testing::TapButton(*game, "GameManager", "AddTimeByCoins"));
  ASSERT_TRUE(until([&] { return Up(gm->outOfCashPanel); }, 2)) << "not enough coins";
  ASSERT_TRUE(testing::TapButton(*game, "GameManager", "AddCoinsByAd"));
  ASSERT_TRUE(until([&] { return game->store().GetInt(game::keys::kTotalCoins) >= 50; }, 30))
      << "the rewarded ad's coins";
  ASSERT_TRUE(testing::TapButton(*game, "GameManager", "AddTimeByCoins"));
  ASSERT_TRUE(until([&] { return !Up(gm->timeoutPanel) && gm->currentTime > 50; }, 5));
  EXPECT_TRUE(FinishLevel(*game, 0, 120).completed) << "task " << gm->taskIndex;
}

}  // namespace
}  // namespace heelwell::app
