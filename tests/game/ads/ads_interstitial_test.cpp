// Interstitials behind the loading panel: the real-time wait, the no-ad panel and the reload.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"

namespace heelwell::game::testing {
namespace {

// Takes a started manager through ShowInterstitial, with the scripted service deciding when an ad
// loads, expires, closes or fails. Time moves by stepping frames, and the checks on a close or a
// failure follow a further step that lets the manager act on it. The panels, the load count and
// the app-open flag show which state the manager reached.
class InterstitialTest : public AdsFixture {
 protected:
  int Shows(const std::shared_ptr<services::FakeInterstitialAd>& ad) const {
    return ad->ShowCount();
  }
};

TEST_F(InterstitialTest, RequestBeforeTheServiceIsReadyDoesNothing) {
  AdsInappManager* m = MakeManager();
  // This runs the first frame, but initialization is never completed, so the manager has no
  // service to load from.
  tw().Step();
  m->ShowInterstitial();
  // Four seconds outlast the three-second wait, so a panel raised late would be seen as well.
  tw().StepSeconds(4);
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_FALSE(NoAdPanelUp());
  EXPECT_EQ(InterstitialLoads(), 0);
}

TEST_F(InterstitialTest, RequestWhileLoadingShowsNothingAndLoadsNothingMore) {
  AdsInappManager* m = MakeStartedManager();
  ASSERT_EQ(InterstitialLoads(), 1);
  EXPECT_TRUE(m->isInterstitial1Loading);
  m->ShowInterstitial();
  tw().StepSeconds(4);
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_FALSE(NoAdPanelUp());
  EXPECT_EQ(InterstitialLoads(), 1);
}

TEST_F(InterstitialTest, ReadyAdShowsAfterThreeRealSecondsEvenWithTheGamePaused) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  ASSERT_TRUE(m->IsInterstitialReady());
  // With the scale at zero a wait counted in game time would never end, so the show below proves
  // that it runs on real time.
  world().time().timeScale = 0;  // real time goes on; game time stands still

  m->ShowInterstitial();
  EXPECT_TRUE(LoadingPanelUp()) << "the loading panel goes up at once";
  // The two steps bracket the limit: 2.9 s is short of three seconds, and 2.9 + 0.15 = 3.05 s is
  // past it.
  tw().StepSeconds(2.9f);
  EXPECT_EQ(Shows(ad), 0);
  EXPECT_TRUE(m->showAppOpenAd);
  tw().StepSeconds(0.15f);
  EXPECT_EQ(Shows(ad), 1);
  EXPECT_FALSE(m->showAppOpenAd);
  EXPECT_TRUE(LoadingPanelUp()) << "it stays up while the ad is on screen";

  // Counted just before the close, so the + 1 below can only be the reload that follows it.
  const int loads = InterstitialLoads();
  ad->Close();
  tw().Step();
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_EQ(m->interstitial, nullptr);
  EXPECT_EQ(InterstitialLoads(), loads + 1) << "the next one loads right after the close";
  world().time().timeScale = 1;
}

TEST_F(InterstitialTest, AdThatBecomesUnusableDuringTheWaitGivesTheNoAdPanel) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  m->ShowInterstitial();
  ad->SetCanShow(false);  // expired meanwhile
  tw().StepSeconds(3.05f);
  EXPECT_EQ(Shows(ad), 0);
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_TRUE(NoAdPanelUp());
  // The no-ad panel rose at the end of the wait, within the last step. Another 1.4 s is still
  // inside its 1.5 s, and 0.15 s more is beyond it.
  tw().StepSeconds(1.4f);
  EXPECT_TRUE(NoAdPanelUp());
  tw().StepSeconds(0.15f);
  EXPECT_FALSE(NoAdPanelUp()) << "shown for 1.5 s";
}

TEST_F(InterstitialTest, FailureToShowTakesThePanelDownAndReloadsWithoutARetryDelay) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  m->ShowInterstitial();
  tw().StepSeconds(3.05f);
  const int loads = InterstitialLoads();
  ad->FailToShow();
  tw().Step();
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_EQ(InterstitialLoads(), loads + 1);
  // A failure to show does not count as a failed load, so the multiplier that stretches retries
  // stays at 1.
  EXPECT_EQ(m->interstitialRefreshMultiplier, 1);
  tw().StepSeconds(3.05f);
  EXPECT_TRUE(m->showAppOpenAd) << "the gate opens 3 s after a failure to show as well";
}

// One full-screen ad at a time: a request while the first one is being prepared or is on screen
// (a pause, the back key, the window left) adds neither a second wait nor a no-ad panel, and never
// takes the ad on screen away.
TEST_F(InterstitialTest, RequestsWhileTheScreenIsCoveredAreDropped) {
  AdsInappManager* m = MakeStartedManager();
  auto ad = LoadInterstitial();
  m->ShowInterstitial();
  tw().StepSeconds(1.0f);
  // Taken after the first wait has begun; an equal count after the second request means that it
  // started no sequence of its own.
  const size_t sequences = world().scheduler().RunningSequences();
  m->ShowInterstitial();
  EXPECT_EQ(world().scheduler().RunningSequences(), sequences) << "no second wait";
  // 1.0 + 2.05 = 3.05 s since the first request: the dropped one did not restart the wait.
  tw().StepSeconds(2.05f);
  ASSERT_EQ(Shows(ad), 1);
  const int loads = InterstitialLoads();
  m->ShowInterstitial();
  tw().StepSeconds(4.0f);
  EXPECT_EQ(Shows(ad), 1);
  EXPECT_FALSE(ad->IsDestroyed()) << "the ad on screen was dropped";
  EXPECT_EQ(InterstitialLoads(), loads) << "no load while the ad is on screen";
  EXPECT_FALSE(NoAdPanelUp());
  EXPECT_TRUE(LoadingPanelUp()) << "it stays up until the ad closes";
  ad->Close();
  tw().Step();
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_FALSE(m->CoversScreen());
}

}  // namespace
}  // namespace heelwell::game::testing
