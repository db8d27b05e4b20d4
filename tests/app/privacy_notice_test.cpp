// The splash screen's privacy notice across runs of the game on one data folder: once the player
// has ticked it, later runs do not show it again; a run that only saw it shows it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_runtime.hpp"
#include "engine/core/world.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

class PrivacyNotice : public ::testing::Test {
 protected:
  // A fresh run of the game on the same data folder, some frames into its splash.
  std::unique_ptr<GameRuntime> Run() {
    AppOptions options;
    options.headless = true;
    options.dataDir = dir.path();
    std::string error;
    std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
    EXPECT_NE(game, nullptr) << error;
    if (game)
      for (int i = 0; i < 5; ++i) game->Frame(/*draw=*/true);
    return game;
  }
  static bool Shown(GameRuntime& game) {
    const engine::GameObject* notice = game.world().FindByName("PrivacyNotice");
    return notice && notice->activeInHierarchy();
  }

  heelwell::testing::ScratchDir dir{"heelwell-privacy-notice"};
};

TEST_F(PrivacyNotice, OnceTickedItStaysAwayInLaterRuns) {
  {
    std::unique_ptr<GameRuntime> first = Run();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Shown(*first)) << "a first run shows the notice";
    ASSERT_TRUE(heelwell::testing::TapButton(*first, "SplashManager", "AcceptGdpr"));
    EXPECT_FALSE(Shown(*first));
  }
  for (int run = 0; run < 2; ++run) {
    std::unique_ptr<GameRuntime> later = Run();
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(Shown(*later)) << "run " << run + 2 << " shows the ticked notice again";
  }
}

TEST_F(PrivacyNotice, ARunThatDidNotTickItShowsItAgain) {
  {
    std::unique_ptr<GameRuntime> first = Run();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(heelwell::testing::TapButton(*first, "SplashManager", "Privacy"));
    EXPECT_TRUE(Shown(*first)) << "opening the policy is not ticking the notice";
  }
  std::unique_ptr<GameRuntime> second = Run();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Shown(*second));
}

}  // namespace
}  // namespace heelwell::app
