// The level clock while a full-screen ad covers the level, in the game as it runs headless on the
// simulated ad network: the interstitial that comes as a level starts and the app-open ad on the
// way back from the background take none of the player's time; the clock runs on once they are
// closed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/recording/session_recorder.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "support/headless_game.hpp"

namespace heelwell::app {
namespace {

constexpr int kLevel = 1;  // 75 s on the clock

class LevelClock : public ::testing::Test {
 protected:
  // Headless, full-screen ads close themselves after their close delay.
  void SetUp() override {
    ASSERT_TRUE(game.made()) << game.error();
    game->store().SetInt(game::keys::kUnlockedLevels, kLevel);
  }
  bool Until(const std::function<bool()>& done, double seconds) {
    return game.Until(done, seconds);
  }
  // A finger's tap on the button that calls `component`.`method`, once it can be pressed.

  game::AdsInappManager& Ads() { return *game::AdsInappManager::instance.Get(); }
  bool AdOnScreen() { return game->ads().CurrentOverlay().has_value(); }
  float Clock() { return game::GameManager::instance->currentTime; }
  double Now() { return game->world().time().time; }

  // From the splash to level 1's first frames, with an interstitial ready to come as it starts.
  void StartLevelWithAnInterstitialComing() {
    ASSERT_EQ(game.StartLevelWithAnInterstitialComing(kLevel), "");
  }

  heelwell::testing::HeadlessGame game;
};

TEST_F(LevelClock, HoldsWhileTheInterstitialAtTheStartCoversTheLevel) {
  StartLevelWithAnInterstitialComing();
  const float start = Clock();
  const double began = Now();
  ASSERT_TRUE(Ads().CoversScreen()) << "the ad's loading panel is up as the level starts";
  ASSERT_TRUE(Until([&] { return AdOnScreen(); }, 10)) << "the interstitial did not come";
  ASSERT_TRUE(Until([&] { return !Ads().CoversScreen(); }, 10));
  const double covered = Now() - began;
  EXPECT_GT(covered, 2.0) << "the loading panel and the ad together";
  EXPECT_NEAR(Clock(), start, 0.05f) << "the clock ran under the ad";

  // Uncovered, the level's time runs again.
  const float before = Clock();
  game.Play(1.0);
  EXPECT_NEAR(before - Clock(), 1.0f, 0.05f);
}

TEST_F(LevelClock, HoldsWhileTheAppOpenAdOnReturnCoversTheLevel) {
  StartLevelWithAnInterstitialComing();
  ASSERT_TRUE(Until([&] { return AdOnScreen(); }, 10));
  // The interstitial gone, the app-open ad may come again once it is loaded and permitted.
  ASSERT_TRUE(Until(
      [&] { return !Ads().CoversScreen() && Ads().IsAdAvailableAppOpen() && Ads().showAppOpenAd; },
      30));
  game->ApplyEvent(session_events::kBackground);
  game->Frame();
  game->ApplyEvent(session_events::kForeground);
  const float before = Clock();
  ASSERT_TRUE(Until([&] { return AdOnScreen(); }, 2)) << "no app-open ad on the way back";
  ASSERT_EQ(game->ads().CurrentOverlay()->format, services::AdFormat::AppOpen);
  const double shown = Now();
  ASSERT_TRUE(Until([&] { return !Ads().CoversScreen(); }, 10));
  EXPECT_GT(Now() - shown, 1.0) << "the app-open ad stays until its close";
  EXPECT_NEAR(Clock(), before, 0.05f) << "the clock ran under the app-open ad";
}

}  // namespace
}  // namespace heelwell::app
