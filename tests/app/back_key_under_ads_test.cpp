// The back key, the pause button and leaving the window while a full-screen ad covers a level, in
// the game as it runs headless on the simulated ad network: the ad stays until its own close, no
// second one is asked for behind it, and no "Loading ad..." box is left up without an ad.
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
#include "support/object_tree.hpp"
#include "support/player_hands.hpp"

namespace heelwell::app {
namespace {

constexpr int kLevel = 1;
constexpr double kCloseDelay = 4;  // seconds before the interstitial offers its close

enum class When { LoadingPanel, AdShown, CloseOffered };
enum class What { BackKey, PauseButton, FocusLostAndBack, BackgroundAndBack };

struct Case {
  const char* name;
  When when;
  What what;
};

class BackKeyUnderAds : public ::testing::TestWithParam<Case> {
 protected:
  static AppOptions Options() {
    AppOptions options;
    // The player closes the ad (or the back key does): it never closes itself.
    options.ads = "close=4,autoclose=off";
    return options;
  }
  void SetUp() override {
    ASSERT_TRUE(game.made()) << game.error();
    game->store().SetInt(game::keys::kUnlockedLevels, kLevel);
  }
  bool Until(const std::function<bool()>& done, double seconds) {
    return game.Until(done, seconds);
  }
  void Press(engine::Vec2 pixel) {
    engine::PointerInput& pointer = game->world().pointer();
    pointer.screenPosition = pixel;
    pointer.down = true;
    game->Frame();
    pointer.down = false;
    game->Frame();
  }

  // The window pixel at the centre of the level's pause button, whatever covers it.
  engine::Vec2 PauseButtonPixel() {
    const engine::GameObject* button = nullptr;
    for (const engine::GameObject* root : game->world().RootObjects())
      if (!button) button = heelwell::testing::FindInTree(*root, "PauseButton");
    EXPECT_NE(button, nullptr);
    const engine::Rect r = heelwell::testing::WindowRectOf(game.game(), *button);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  game::AdsInappManager& Ads() { return *game::AdsInappManager::instance.Get(); }
  std::optional<services::SimulatedAdNetwork::OverlayState> Overlay() {
    return game->ads().CurrentOverlay();
  }
  bool LoadingPanelUp() {
    const engine::GameObject* panel = Ads().loadingAdPanel.Get();
    return panel && panel->activeInHierarchy();
  }
  bool Paused() {
    const engine::GameObject* panel = game::GameManager::instance->pausePanel.Get();
    return panel && panel->activeInHierarchy();
  }
  double Now() { return game->world().time().time; }

  void StartLevelWithAnInterstitialComing() {
    ASSERT_EQ(game.StartLevelWithAnInterstitialComing(kLevel), "");
    ASSERT_TRUE(LoadingPanelUp()) << "the interstitial's loading panel is up as the level starts";
  }

  void Act(What what) {
    switch (what) {
      case What::BackKey:
        game->ApplyKey("Escape");
        break;
      case What::PauseButton:
        Press(PauseButtonPixel());
        break;
      case What::FocusLostAndBack:
        game->ApplyEvent(session_events::kFocusLost);
        game->Frame();
        game->ApplyEvent(session_events::kFocusGained);
        break;
      case What::BackgroundAndBack:
        game->ApplyEvent(session_events::kBackground);
        game->Frame();
        game->ApplyEvent(session_events::kForeground);
        break;
    }
    game->Frame();
  }

  heelwell::testing::HeadlessGame game{Options()};
};

TEST_P(BackKeyUnderAds, NeitherStacksASecondAdNorLeavesTheLoadingBoxWithoutOne) {
  const Case& c = GetParam();
  StartLevelWithAnInterstitialComing();
  if (c.when == When::LoadingPanel) game.Play(1.0);
  if (c.when == When::AdShown) {
    ASSERT_TRUE(Until([&] { return Overlay().has_value(); }, 5));
  }
  if (c.when == When::CloseOffered) {
    ASSERT_TRUE(Until([&] { return Overlay() && Overlay()->closeOffered; }, 10));
  }

  Act(c.what);
  if (c.when == When::CloseOffered && c.what == What::BackKey) {
    EXPECT_FALSE(Overlay().has_value()) << "the back key closes an ad that offers its close";
  } else {
    // The ad comes (or stays) and is the same ad until the player closes it.
    ASSERT_TRUE(Until([&] { return Overlay().has_value(); }, 5)) << "the ad never came";
    const uint64_t ad = Overlay()->adId;
    ASSERT_TRUE(Until([&] { return Overlay() && Overlay()->closeOffered; }, kCloseDelay + 1));
    ASSERT_TRUE(Overlay().has_value()) << "the ad vanished before its close";
    EXPECT_EQ(Overlay()->adId, ad) << "a second ad took its place";
    ASSERT_TRUE(game->ads().CloseOverlay());
  }
  EXPECT_TRUE(Until([&] { return !Ads().CoversScreen(); }, 1))
      << "the loading box stays up with no ad";
  // Nothing was asked for behind the ad: the level plays on, with no ad and no box.
  bool covered = false;
  game.Until(
      [&] {
        covered = covered || Ads().CoversScreen();
        return false;
      },
      6);
  EXPECT_FALSE(covered) << "a second interstitial came after the first";
  if (c.what == What::BackKey || c.what == What::PauseButton) {
    EXPECT_FALSE(Paused()) << "the key or tap was the ad's, not the level's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, BackKeyUnderAds,
    ::testing::Values(Case{"BackKeyBehindTheLoadingPanel", When::LoadingPanel, What::BackKey},
                      Case{"BackKeyOnTheAd", When::AdShown, What::BackKey},
                      Case{"BackKeyOnTheAdOfferingItsClose", When::CloseOffered, What::BackKey},
                      Case{"PauseTapBehindTheLoadingPanel", When::LoadingPanel, What::PauseButton},
                      Case{"PauseTapOnTheAd", When::AdShown, What::PauseButton},
                      Case{"FocusLostOnTheAd", When::AdShown, What::FocusLostAndBack},
                      Case{"FocusLostBehindTheLoadingPanel", When::LoadingPanel,
                           What::FocusLostAndBack},
                      Case{"BackgroundOnTheAd", When::AdShown, What::BackgroundAndBack}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::app
