// Tap mode end to end: every level played by taps alone, the finger never moving while it is
// down, by the autoplay's tap-mode hand; and a level by a scripted player that holds instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay.hpp"
#include "app/autoplay/screen_spots.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/store/settings_store.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/procedures/dragger.hpp"
#include "game/state/settings_keys.hpp"
#include "support/curriculum.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// What the finger did over a run: how long the longest press lasted and whether it ever moved
// while down.
struct FingerWatch {
  int longestPress = 0;
  int movesWhileDown = 0;
  int presses = 0;
  int press = 0;
  std::optional<engine::Vec2> downAt;

  void See(const engine::PointerInput& p) {
    if (!p.down) {
      press = 0;
      downAt.reset();
      return;
    }
    if (downAt && (downAt->x != p.screenPosition.x || downAt->y != p.screenPosition.y))
      ++movesWhileDown;
    if (!downAt) ++presses;
    downAt = p.screenPosition;
    longestPress = std::max(longestPress, ++press);
  }
};

TEST(TapMode, TheAutoplayFinishesEveryLevelWithTapsAlone) {
  testing::ScratchDir dir("heelwell-tapmode");
  AppOptions options;
  options.dataDir = dir.path();
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  FingerWatch watch;
  AutoplayOptions ao;
  ao.tapMode = true;
  ao.afterFrame = [&] { watch.See(game->world().pointer()); };

  const auto [report, output] = testing::PlayThroughCaught(*game, ao);
  const int levels = game::testing::ContentLevelCount();
  EXPECT_EQ(report.wanted, levels);
  EXPECT_TRUE(report.allCompleted()) << output;
  const std::string all = std::to_string(levels) + "/" + std::to_string(levels);
  EXPECT_NE(output.find("autoplay: " + all + " levels completed"), std::string::npos) << output;
  EXPECT_EQ(watch.movesWhileDown, 0) << "the finger never moved while it was down";
  EXPECT_LE(watch.longestPress, 1) << "every press was a tap of one frame";
  EXPECT_GT(watch.presses, 100);
  EXPECT_EQ(game->store().GetInt(game::keys::kTapMode), 1) << "played as the stored setting";
}

// A player who can tap but not drag: through the world's pointer only, the player takes each
// tool the level offers, taps its target and then holds a finger still in a corner of the screen
// until the target is done.
class HoldingPlayer {
 public:
  explicit HoldingPlayer(GameRuntime& game) : game_(game), world_(game.world()) {}

  void Frame(engine::Vec2 at, bool down) {
    world_.pointer().screenPosition = at;
    world_.pointer().down = down;
    game_.Frame();
    watch.See(world_.pointer());
  }
  void Tap(engine::Vec2 at) {
    Frame(at, true);
    Frame(at, false);
    Frame(at, false);
  }
  // One tool of the current task: taken, brought to each target and held on, until none is left.
  bool PlayTool() {
    for (game::Dragger* found : Tools()) {
      // The tool may be used up while it works: it is held by handle.
      const engine::Ref<game::Dragger> tool = found;
      const game::FingerPlan plan = found->PlanFinger();
      if (!plan.press || Targets(plan).empty()) continue;
      const std::optional<engine::Vec2> pixel = autoplay::PressPixel(world_, *plan.press);
      if (!pixel) continue;
      Tap(*pixel);
      for (int targets = 0; targets < 20 && tool.Get(); ++targets) {
        const game::FingerPlan now = tool->PlanFinger();
        const std::vector<engine::GameObject*> left = Targets(now);
        if (!now.taken || left.empty()) break;
        Tap(engine::WorldToScreenPoint(world_, autoplay::CenterOf(*left.front())));
        const engine::Vec2 corner{20, 300};
        for (int held = 0; held < 60 * 8; ++held) {
          Frame(corner, true);
          if (!tool.Get()) break;
          const game::FingerPlan during = tool->PlanFinger();
          const std::vector<engine::GameObject*> after = Targets(during);
          if (!during.taken || after.empty() || after.front() != left.front()) break;
        }
        Frame(corner, false);
        Frame(corner, false);
      }
      return true;
    }
    Frame({270, 480}, false);
    return false;
  }

  FingerWatch watch;

 private:
  std::vector<game::Dragger*> Tools() {
    std::vector<game::Dragger*> out;
    for (engine::GameObject* root : world_.RootObjects())
      for (game::Dragger* d : root->GetComponentsInChildren<game::Dragger>())
        if (d->isActiveAndEnabled()) out.push_back(d);
    return out;
  }
  std::vector<engine::GameObject*> Targets(const game::FingerPlan& plan) {
    std::vector<engine::GameObject*> out;
    for (const auto& ref : plan.targetsLeft)
      if (engine::GameObject* go = ref.Get();
          autoplay::Usable(go) && autoplay::EnabledCollider(*go))
        out.push_back(go);
    return out;
  }

  GameRuntime& game_;
  engine::World& world_;
};

TEST(TapMode, APlayerWhoHoldsStillFinishesALevelThroughThePointer) {
  testing::ScratchDir dir("heelwell-tapmode");
  std::string error;
  std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  game->store().SetInt(game::keys::kTapMode, 1);
  HoldingPlayer player(*game);
  bool finished = false;
  for (int turn = 0; turn < 400 && !finished; ++turn) {
    player.PlayTool();
    const game::GameManager* gm = game::GameManager::instance.Get();
    finished = gm && gm->fireworks.Get() && gm->fireworks->activeInHierarchy();
  }
  EXPECT_TRUE(finished) << "the level's fireworks";
  EXPECT_EQ(player.watch.movesWhileDown, 0);
  EXPECT_GT(player.watch.longestPress, 30) << "the tools worked while the finger held still";
}

}  // namespace
}  // namespace heelwell::app
