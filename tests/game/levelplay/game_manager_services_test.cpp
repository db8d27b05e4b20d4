// What level play asks of the lasting managers: interstitials, the banner, rewards, music.
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

// Levels are played against fake ad services, and the tests watch what the level controller asks
// of the managers that outlive it. Services are installed before StartLevel, because the
// controller already turns to them as it wakes. Results are read from panels, the fake's call
// counts and the settings store.
class LevelServicesTest : public ::testing::Test, public heelwell::testing::GameplayWorld {
 protected:
  bool Active(const char* name) { return Object(name).activeSelf(); }
  // The click event is raised directly, so no pointer input or hit test is involved.
  void Press(const char* button) { Object(button).GetComponent<engine::Button>()->onClick.Raise(); }
  // The loading panel marks the request; the ad itself is shown later.
  bool InterstitialAsked() { return AdLoadingPanel().activeSelf(); }
};

TEST_F(LevelServicesTest, CompletionAsksForTheInterstitialTwoSecondsAfterTheFireworks) {
  InstallAds();
  ReadyInterstitial();
  StartLevel(9);
  FinishLevel();
  // Steps of 1.9 s and then 0.2 s bracket the two-second delay, the second check falling at 2.1 s.
  StepSeconds(1.9f);
  EXPECT_FALSE(InterstitialAsked());
  StepSeconds(0.2f);
  EXPECT_TRUE(InterstitialAsked());
  EXPECT_TRUE(Active("LevelCompletePanel"));
  StepSeconds(3.1f);
  EXPECT_EQ(ads().CountCalls(services::FakeAdCall::ShowAd, "unit/interstitial"), 1);
}

// Only the parameter interface is added, because the base already derives from Test and
// TestWithParam would bring in a second copy.
class InterstitialMomentTest : public LevelServicesTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(InterstitialMomentTest, AsksForTheInterstitialInTheNextFrame) {
  InstallAds();
  ReadyInterstitial();
  StartLevel(0);
  Press(GetParam());
  EXPECT_FALSE(InterstitialAsked()) << "not at once";
  Step();
  EXPECT_TRUE(InterstitialAsked());
}

INSTANTIATE_TEST_SUITE_P(PauseAndFailure, InterstitialMomentTest,
                         ::testing::Values("PauseButton", "GiveUpButton"));

TEST_F(LevelServicesTest, TheLevelShowsTheBannerUnlessItHidesIt) {
  AdsInappManager& ads = InstallAds();
  // The banner is hidden first, so that a showing banner must come from the level's start.
  ads.HideBanner();
  StartLevel(0);
  EXPECT_TRUE(ads.isBannerShowing) << "the level controller shows it when it wakes";
  StartLevel(7);  // hideBanner
  EXPECT_FALSE(ads.isBannerShowing);
}

TEST_F(LevelServicesTest, AWatchedTimeAdTakesTheTimeOutDown) {
  InstallAds();
  StartLevel(0);
  while (!Active("TimeoutPanel")) Step();
  Press("WatchAdTimeButton");
  std::shared_ptr<services::FakeRewardedAd> ad = ads().SucceedRewardedLoad();
  ASSERT_NE(ad, nullptr) << "the button asks for a rewarded ad";
  // The wait ends after 600 frames, so an ad that is never shown fails the next check instead of
  // hanging the test.
  for (int i = 0; i < 10 * 60 && ad->ShowCount() == 0; ++i) Step();
  ASSERT_EQ(ad->ShowCount(), 1);
  ASSERT_TRUE(ad->EarnReward());
  Step(2);
  EXPECT_FALSE(Active("TimeoutPanel"));
  // The new minute starts once the ad no longer covers the level.
  EXPECT_EQ(manager().timeCounterText->text, "60");
  ASSERT_TRUE(ad->Close());
  Step(2);
  // Two frames suffice for 59, so the display drops as soon as the clock runs, not after a full
  // second.
  EXPECT_EQ(manager().timeCounterText->text, "59");
}

TEST_F(LevelServicesTest, ALevelPlaysTheMusicQuietly) {
  InstallSounds();
  // Starting from full volume shows that the level itself writes 0.2 into the stored setting.
  store().SetFloat(keys::kMusicVolume, 1.0f);
  StartLevel(0);
  EXPECT_FLOAT_EQ(store().GetFloat(keys::kMusicVolume), 0.2f);
}

}  // namespace
}  // namespace heelwell::game
