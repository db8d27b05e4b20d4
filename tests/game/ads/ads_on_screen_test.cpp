// A full-screen ad on screen stays there until it closes: a load asked for meanwhile (a retry of
// an earlier failed load coming due, or a level's request) once dropped the ad on screen, which
// vanished mid-countdown with no close, and its "Loading ad..." panel stayed over the game.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"

namespace heelwell::game::testing {
namespace {

class AdOnScreenTest : public AdsFixture {};

TEST_F(AdOnScreenTest, AnInterstitialOnScreenOutlivesTheLoadsAskedForMeanwhile) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  m->ShowInterstitial();
  tw().StepSeconds(3.1f);
  ASSERT_EQ(ad->ShowCount(), 1);
  const int loads = InterstitialLoads();
  m->RequestAdmobInterstitial();  // a retry by name, as the retry rule invokes it
  m->ShowInterstitial();          // a level paused while the ad is up asks for one
  tw().Step();
  EXPECT_FALSE(ad->IsDestroyed());
  EXPECT_EQ(InterstitialLoads(), loads);
  EXPECT_TRUE(LoadingPanelUp());

  ASSERT_TRUE(ad->Close());
  tw().Step();
  EXPECT_FALSE(LoadingPanelUp()) << "the close takes the panel with it";
  EXPECT_EQ(InterstitialLoads(), loads + 1) << "and asks for the next ad";
}

TEST_F(AdOnScreenTest, ARewardedAdOnScreenOutlivesARetryOfItsLoad) {
  AdsInappManager* m = MakeStartedManager();
  m->CheckAdmobRewarded();
  auto ad = ads().SucceedRewardedLoad();
  tw().Step();
  m->FetchAndCheckRewardedAd("Coins");
  ASSERT_EQ(ad->ShowCount(), 1);
  const int loads = RewardedLoads();
  m->RequestAdmobRewardedAd();
  tw().Step();
  EXPECT_FALSE(ad->IsDestroyed());
  EXPECT_EQ(RewardedLoads(), loads);
  ASSERT_TRUE(ad->Close());
  tw().Step();
  EXPECT_EQ(RewardedLoads(), loads + 1);
}

// An ad that can no longer be shown and is not on screen (it expired) is still replaced.
TEST_F(AdOnScreenTest, AnExpiredAdIsReplacedByTheNextLoad) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  ad->SetCanShow(false);
  const int loads = InterstitialLoads();
  m->RequestAdmobInterstitial();
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_EQ(InterstitialLoads(), loads + 1);
}

}  // namespace
}  // namespace heelwell::game::testing
