// Rewarded ads: the 5-s wait, the ignored second request, and the grant by "RewardType" in the
// late pass of the next frame.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game::testing {
namespace {

// Follows a rewarded ad from the request through the wait, the show and the earned reward to the
// coins or time it gives. Requests go through FetchAndCheckRewardedAd, the scripted service
// answers the loads, and a frame step lets the manager act on the ad's callbacks. The kind of
// grant is read from the store, and a level made by MakeLevel receives it, so a test that expects
// a grant must create one before the reward is earned. Panels, load counts and the app-open flag
// show the rest of the manager's state.
class RewardedTest : public AdsFixture {
 protected:
  // A level controller that only takes the grants: it never starts its level.
  GameManager* MakeLevel() {
    engine::GameObject* go = world().CreateGameObject("GameManager");
    timeoutPanel_ = world().CreateGameObject("TimeoutPanel", go);
    GameManager* level = go->AddComponent<GameManager>();
    level->timeoutPanel = timeoutPanel_;
    level->SetEnabled(false);
    return level;
  }
  int Coins() { return tw().store().GetInt(keys::kTotalCoins); }
  void SetRewardType(const char* kind) { tw().store().SetString(keys::kRewardType, kind); }

  // A started manager with a rewarded ad loaded and ready.
  std::shared_ptr<services::FakeRewardedAd> StartWithRewardedAd() {
    // A started manager has not asked for a rewarded ad by itself, so the check is called to begin
    // the load that is then answered. The step lets the manager take the ad before its readiness
    // is tested.
    manager_ = MakeStartedManager();
    manager_->CheckAdmobRewarded();
    auto ad = ads().SucceedRewardedLoad();
    tw().Step();
    EXPECT_TRUE(manager_->IsRewardedAvailable());
    return ad;
  }

  AdsInappManager* manager_ = nullptr;
  engine::GameObject* timeoutPanel_ = nullptr;
};

TEST_F(RewardedTest, FirstRequestWaitsFiveSecondsBehindThePanelThenShows) {
  AdsInappManager* m = MakeStartedManager();
  m->FetchAndCheckRewardedAd("Coins");
  EXPECT_TRUE(LoadingPanelUp());
  EXPECT_TRUE(m->isWaitingForRewarded);
  // The request itself started this load; starting the manager did not.
  ASSERT_EQ(RewardedLoads(), 1);
  tw().StepSeconds(2);
  auto ad = ads().SucceedRewardedLoad();
  // 2 + 2.9 = 4.9 s, still inside the five-second wait although the ad has long been loaded; the
  // next 0.15 s passes the limit.
  tw().StepSeconds(2.9f);
  EXPECT_EQ(ad->ShowCount(), 0) << "the wait is not cut short by an early ad";
  EXPECT_TRUE(LoadingPanelUp());
  tw().StepSeconds(0.15f);
  EXPECT_EQ(ad->ShowCount(), 1);
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_FALSE(m->isWaitingForRewarded);
  EXPECT_EQ(m->sName, "Coins");
  EXPECT_FALSE(m->showAppOpenAd);
}

TEST_F(RewardedTest, NoAdWhenTheWaitEndsGivesTheNoAdPanel) {
  AdsInappManager* m = MakeStartedManager();
  m->FetchAndCheckRewardedAd("");
  // The load fails at once, yet the wait runs its full length before the no-ad panel replaces the
  // loading panel.
  ads().FailLoad(AdFormat::Rewarded);
  tw().StepSeconds(5.05f);
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_TRUE(NoAdPanelUp());
  tw().StepSeconds(1.5f);
  EXPECT_FALSE(NoAdPanelUp());
  // A failed load, unlike a failure to show, raises the multiplier.
  EXPECT_EQ(m->rewardedRefreshMultiplier, 2);
}

TEST_F(RewardedTest, SecondRequestDuringALoadHasNoEffect) {
  AdsInappManager* m = MakeStartedManager();
  m->FetchAndCheckRewardedAd("Coins");
  tw().StepSeconds(1);
  const size_t sequences = world().scheduler().RunningSequences();
  loadingPanel_->SetActive(false);  // to see whether the second request raises it again
  m->FetchAndCheckRewardedAd("");
  EXPECT_FALSE(LoadingPanelUp());
  EXPECT_EQ(world().scheduler().RunningSequences(), sequences) << "no second wait";
  EXPECT_EQ(RewardedLoads(), 1);
  // Only the wait and the load are unaffected: the name is still overwritten, here from "Coins" to
  // the second request's empty one.
  EXPECT_EQ(m->sName, "");
}

// "Watch an ad" always answers: a request that finds a load in flight (the reload after a close,
// a retry) raises the loading panel too, and the ad or the no-ad panel follows the wait.
struct InFlightCase {
  const char* name;
  bool loadSucceeds;
};

// Differs from the second-request test in that no earlier request is waiting: the load was begun
// by CheckAdmobRewarded, so this request must start the wait itself.
class RewardedInFlightTest : public RewardedTest,
                             public ::testing::WithParamInterface<InFlightCase> {};

TEST_P(RewardedInFlightTest, ARequestFindingALoadInFlightShowsThePanelThenTheAdOrTheNoAdPanel) {
  AdsInappManager* m = MakeStartedManager();
  m->CheckAdmobRewarded();  // a load that no request waits for
  ASSERT_TRUE(m->isLoadingRewarded);
  m->FetchAndCheckRewardedAd("Coins");
  EXPECT_TRUE(LoadingPanelUp()) << "the tap answers at once";
  EXPECT_EQ(RewardedLoads(), 1) << "the load in flight serves";
  tw().StepSeconds(1);
  // Stays null when the load fails, and so also selects the expected outcome below.
  std::shared_ptr<services::FakeRewardedAd> ad;
  if (GetParam().loadSucceeds)
    ad = ads().SucceedRewardedLoad();
  else
    ads().FailLoad(AdFormat::Rewarded);
  // 1 + 4.1 = 5.1 s since the request, just past the end of its wait.
  tw().StepSeconds(4.1f);
  EXPECT_FALSE(LoadingPanelUp());
  if (ad) {
    EXPECT_EQ(ad->ShowCount(), 1);
    EXPECT_FALSE(NoAdPanelUp());
  } else {
    EXPECT_TRUE(NoAdPanelUp()) << "no ad came: the player is told";
  }
}

INSTANTIATE_TEST_SUITE_P(Rewarded, RewardedInFlightTest,
                         ::testing::Values(InFlightCase{"AdComes", true},
                                           InFlightCase{"NoFill", false}),
                         [](const ::testing::TestParamInfo<InFlightCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RewardedTest, ARequestWhileTheRewardedAdIsOnScreenLeavesIt) {
  auto ad = StartWithRewardedAd();
  manager_->FetchAndCheckRewardedAd("Coins");
  ASSERT_EQ(ad->ShowCount(), 1);
  manager_->FetchAndCheckRewardedAd("Coins");
  EXPECT_FALSE(ad->IsDestroyed()) << "the ad on screen was dropped for a fresh load";
  // Still the load from the set-up: the request neither replaced the ad nor asked for a spare.
  EXPECT_EQ(RewardedLoads(), 1);
  EXPECT_FALSE(LoadingPanelUp());
}

TEST_F(RewardedTest, RequestWithAReadyAdShowsAtOnce) {
  auto ad = StartWithRewardedAd();
  manager_->FetchAndCheckRewardedAd("Coins");
  // Checked without stepping a frame, because a ready ad is shown inside the call.
  EXPECT_EQ(ad->ShowCount(), 1);
  EXPECT_FALSE(LoadingPanelUp());
}

TEST_F(RewardedTest, ReadyDuringTheWaitShowsAtOnceAndTheWaitDecidesAgainAtItsEnd) {
  AdsInappManager* m = MakeStartedManager();
  m->FetchAndCheckRewardedAd("Coins");
  auto ad = ads().SucceedRewardedLoad();
  tw().StepSeconds(1);
  // The second request finds the ad ready and shows it, but the wait begun by the first request
  // keeps running.
  m->FetchAndCheckRewardedAd("Coins");
  EXPECT_EQ(ad->ShowCount(), 1);
  // 1 + 4.1 = 5.1 s, so the first wait has ended and made its own decision.
  tw().StepSeconds(4.1f);
  EXPECT_EQ(ad->ShowCount(), 1) << "the used ad is not shown twice";
  EXPECT_TRUE(NoAdPanelUp()) << "the wait ends and finds no ad to show";
}

// Which grant the stored kind gives, read at grant time.
struct GrantCase {
  // Used both as the stored kind and as the name passed with the request.
  const char* atRequest;
  // Stored once the ad is open, so a case where it differs from atRequest tells which of the two
  // the grant follows.
  const char* atGrant;
  int coinsAdded;
  bool timeGranted;
};

class RewardGrantTest : public RewardedTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(RewardGrantTest, GrantFollowsTheStoredKindAtGrantTimeInTheNextLatePass) {
  const GrantCase& c = GetParam();
  GameManager* level = MakeLevel();
  // The level starts out of time with its timeout panel up, so a time grant is visible twice: the
  // clock goes to 60 and the panel goes down.
  level->currentTime = -0.5f;
  timeoutPanel_->SetActive(true);
  // Starting from 120 rather than zero shows that coins are added to the total: 120 + 50 = 170.
  tw().store().SetInt(keys::kTotalCoins, 120);
  auto ad = StartWithRewardedAd();

  SetRewardType(c.atRequest);
  manager_->FetchAndCheckRewardedAd(c.atRequest);
  ASSERT_EQ(ad->ShowCount(), 1);
  ad->Open();
  SetRewardType(c.atGrant);
  ASSERT_TRUE(ad->EarnReward());
  // No frame has run since the reward was earned, so the coins must still be unchanged; the step
  // below makes the grant.
  EXPECT_TRUE(manager_->userGrantedReward) << "the callback only raises the flag";
  EXPECT_EQ(Coins(), 120);

  tw().Step();
  EXPECT_FALSE(manager_->userGrantedReward);
  EXPECT_EQ(Coins(), 120 + c.coinsAdded);
  EXPECT_EQ(level->currentTime, c.timeGranted ? 60.0f : -0.5f);
  // Coins leave the panel up, and so does a kind that matches nothing.
  EXPECT_EQ(timeoutPanel_->activeSelf(), !c.timeGranted);

  tw().Step();
  EXPECT_EQ(Coins(), 120 + c.coinsAdded) << "one earned reward, one grant";
}

// The kind must match exactly: "coins" in lower case and an empty kind use up the reward without
// giving anything.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RewardGrantTest,
    ::testing::Values(GrantCase{"Coins", "Coins", 50, false}, GrantCase{"Time", "Time", 0, true},
                      GrantCase{"Coins", "Time", 0, true}, GrantCase{"Time", "Coins", 50, false},
                      GrantCase{"Coins", "coins", 0, false}, GrantCase{"Coins", "", 0, false}),
    [](const auto& info) {
      // Gives names such as CoinsThenTime. An empty kind is spelled Empty, and the lower-case one
      // gets a suffix, so that its name differs from CoinsThenCoins by more than case.
      return std::string(info.param.atRequest) + "Then" +
             (info.param.atGrant[0] ? info.param.atGrant : "Empty") +
             (info.param.atGrant[0] == 'c' ? "Lower" : "");
    });

TEST_F(RewardedTest, NoLevelControllerMeansNoGrant) {
  auto ad = StartWithRewardedAd();
  SetRewardType("Coins");
  manager_->FetchAndCheckRewardedAd("Coins");
  ad->EarnReward();
  tw().Step();
  EXPECT_EQ(Coins(), 0);
}

// The ads know the level only as the registered reward receiver: a level gone by the grant is
// paid nothing (and not reached), and the level that follows it is paid again.
TEST_F(RewardedTest, GrantGoesToTheLiveLevelNeverToOneDestroyedBefore) {
  GameManager* first = MakeLevel();
  auto ad = StartWithRewardedAd();
  SetRewardType("Coins");
  manager_->FetchAndCheckRewardedAd("Coins");
  ASSERT_EQ(ad->ShowCount(), 1);
  // The level goes while the ad is on screen, and the step completes its removal before the reward
  // is earned.
  world().Destroy(&first->gameObject());
  tw().Step();
  ASSERT_TRUE(ad->EarnReward());
  tw().Step();
  EXPECT_EQ(Coins(), 0);

  // The close makes the manager load its next ad, which is the load answered a few lines below.
  ad->Close();
  tw().Step();
  MakeLevel();
  auto next = ads().SucceedRewardedLoad();
  tw().Step();
  manager_->FetchAndCheckRewardedAd("Coins");
  ASSERT_EQ(next->ShowCount(), 1);
  ASSERT_TRUE(next->EarnReward());
  tw().Step();
  // Exactly one reward: the one earned while there was no level was not saved up for this one.
  EXPECT_EQ(Coins(), GameManager::kRewardCoins);
}

TEST_F(RewardedTest, ClosingWithoutTheRewardGrantsNothingAndLoadsTheNext) {
  MakeLevel();
  auto ad = StartWithRewardedAd();
  SetRewardType("Coins");
  manager_->FetchAndCheckRewardedAd("Coins");
  // Counted after the show and before the close, so the difference is the reload.
  const int loads = RewardedLoads();
  ad->Close();
  tw().Step();
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_EQ(manager_->rewardedAd, nullptr);
  EXPECT_EQ(RewardedLoads(), loads + 1);
}

TEST_F(RewardedTest, FailureToShowKeepsTheAdUntilTheNextRequestReplacesIt) {
  auto ad = StartWithRewardedAd();
  manager_->FetchAndCheckRewardedAd("Coins");
  ad->FailToShow();
  tw().Step();
  // Unlike an interstitial, the failed ad is neither destroyed nor reloaded at this point; the
  // manager goes on holding the same object.
  EXPECT_EQ(manager_->rewardedAd.get(), ad.get());
  EXPECT_FALSE(ad->IsDestroyed());
  EXPECT_FALSE(manager_->showAppOpenAd) << "the gate stays closed";

  manager_->FetchAndCheckRewardedAd("Coins");
  EXPECT_TRUE(ad->IsDestroyed()) << "the unusable ad is replaced by a fresh load";
  // The first load plus the replacement begun by this request.
  EXPECT_EQ(RewardedLoads(), 2);
}

TEST_F(RewardedTest, GateStaysClosedAfterARewardedShowUntilAnInterstitialCloses) {
  auto rewarded = StartWithRewardedAd();
  tw().StepSeconds(2.1f);
  // An app-open ad is made ready first, so that the zero count further down comes from the closed
  // gate and not from a lack of ads.
  auto appOpen = ads().SucceedAppOpenLoad();
  tw().Step();

  manager_->FetchAndCheckRewardedAd("Coins");
  rewarded->Close();
  // Ten seconds is well beyond the 3 s after which an interstitial's close reopens the gate.
  tw().StepSeconds(10);
  ads().NotifyAppState(services::AppState::Foreground);
  tw().Step();
  EXPECT_EQ(appOpen->ShowCount(), 0) << "closing a rewarded ad does not reopen the gate";

  auto inter = LoadInterstitial();
  manager_->ShowInterstitial();
  // Passes the interstitial's own three-second wait, so that it is on screen and can be closed.
  tw().StepSeconds(3.05f);
  inter->Close();
  // The gate opens 3 s after the close, so the app must return to the foreground after that for
  // the ad to show.
  tw().StepSeconds(3.05f);
  ads().NotifyAppState(services::AppState::Foreground);
  tw().Step();
  EXPECT_EQ(appOpen->ShowCount(), 1);
}

}  // namespace
}  // namespace heelwell::game::testing
