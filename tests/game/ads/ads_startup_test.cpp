// Start-up of the ad service, the single manager, the retry rule shared by every format and
// the app-open ad with its gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_fixture.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game::testing {
namespace {

using services::AppState;

class AdsStartupTest : public AdsFixture {};

TEST_F(AdsStartupTest, FirstManagerIsTheInstanceAndSurvivesALaterCopy) {
  AdsInappManager* first = MakeManager();
  EXPECT_EQ(AdsInappManager::instance.Get(), first);
  EXPECT_EQ(ads().AppStateSubscribers(), 1);

  engine::GameObject* again = world().CreateGameObject("AdsManager (copy)");
  again->AddComponent<AdsInappManager>();
  // The copy starts in this frame, finds the instance taken and removes its own object, so its
  // absence can be checked right after.
  tw().Step();
  EXPECT_EQ(AdsInappManager::instance.Get(), first);
  EXPECT_EQ(world().FindByName("AdsManager (copy)"), nullptr) << "the copy destroys its object";
  EXPECT_EQ(ads().CountCalls(FakeAdCall::Initialize), 1) << "only the first one starts the service";
  EXPECT_EQ(ads().AppStateSubscribers(), 1);
}

TEST_F(AdsStartupTest, ManagerSurvivesASceneLoadAndUnsubscribesWhenDestroyed) {
  AdsInappManager* m = MakeStartedManager();
  engine::GameObject* sceneThing = world().CreateGameObject("SceneThing");
  // SceneThing is the control: its removal shows that the unload really ran, so the manager's
  // survival means something.
  world().UnloadSceneObjects();
  EXPECT_EQ(AdsInappManager::instance.Get(), m);
  EXPECT_EQ(world().FindByName("SceneThing"), nullptr);
  (void)sceneThing;

  world().Destroy(&m->gameObject());
  // The frame lets the destruction finish. Afterwards the static instance must be empty and the
  // subscription gone, or the service would keep a handler of a destroyed manager.
  tw().Step();
  EXPECT_FALSE(AdsInappManager::instance);
  EXPECT_EQ(ads().AppStateSubscribers(), 0);
}

TEST_F(AdsStartupTest, MixedAdaptersLogBothAndLoadEachFormatOnTime) {
  engine::LogCapture log;
  MakeManager([](AdsInappManager& m) { m.usingMREC = true; });
  tw().Step();
  ASSERT_EQ(ads().PendingInitializations(), 1);
  // One ready adapter among the two is enough for loading to begin; the test after next shows the
  // case with none...
  ads().CompleteInitialization({{"Alpha", AdapterStatus{AdapterState::NotReady, "", 0}},
                                {"Beta", AdapterStatus{AdapterState::Ready, "", 0}}});
  EXPECT_EQ(InterstitialLoads(), 0) << "nothing happens off the main thread's frame";
  tw().Step();

  EXPECT_EQ(log.Count("Adapter: Alpha not ready."), 1);
  EXPECT_EQ(log.Count("Adapter: Beta is initialized."), 1);
  // Both lines are logged at error level, the one for the ready adapter included, so a change of
  // level would fail here.
  EXPECT_EQ(log.CountContaining("Adapter: ", engine::LogLevel::Error), 2);
  EXPECT_EQ(InterstitialLoads(), 1) << "the interstitial loads at once";

  struct Expected {
    const char* format;
    double seconds;
    std::function<int()> loads;
  };
  // Rows must stay in order of rising time. They share one start and game time only moves forward,
  // so a row placed after a later load would measure that later moment.
  const std::vector<Expected> table = {
      {"banner", 0.5, [&] { return BannerLoads(); }},
      {"medium rectangle", 1.0, [&] { return MrecLoads(); }},
      {"app-open", 2.0, [&] { return AppOpenLoads(); }},
  };
  // Taken after the frame that handled the start-up answer, because the delays count from there
  // and not from the service's own completion.
  const double start = world().time().time;
  for (const Expected& e : table) {
    SecondsUntil([&] { return e.loads() == 1; }, 3.0);
    EXPECT_NEAR(world().time().time - start, e.seconds, 0.05) << e.format;
  }
  EXPECT_EQ(RewardedLoads(), 0) << "no rewarded ad is loaded at start-up";
}

TEST_F(AdsStartupTest, NoReadyAdapterMeansNothingEverLoads) {
  AdsInappManager* m = MakeStartedManager({{"Alpha", AdapterStatus{AdapterState::NotReady, "", 0}},
                                           {"Beta", AdapterStatus{AdapterState::NotReady, "", 0}}},
                                          [](AdsInappManager& mm) { mm.usingMREC = true; });
  // Far beyond the longest start-up delay of 2 s, so a load that was merely late would be caught.
  tw().StepSeconds(30);
  EXPECT_FALSE(m->isAdmobInitialized);
  EXPECT_EQ(AllLoads(), 0);
  EXPECT_EQ(ads().CountCalls(FakeAdCall::Initialize), 1) << "no second attempt";

  m->ShowInterstitial();
  m->FetchAndCheckRewardedAd("Coins");
  // Long enough for the 3 s wait of an interstitial to run out as well.
  tw().StepSeconds(10);
  EXPECT_EQ(AllLoads(), 0) << "the interstitial and rewarded requests load nothing either";

  // The one documented exception: a banner is asked for even before the service is ready.
  m->ShowBanner();
  EXPECT_EQ(BannerLoads(), 1);
}

// Every format retries after 4, 8, ... 128 s and then 256 s for ever; a success resets it.
class RetryRuleTest;
// One row per ad format, so that a single test body can drive them all. The functions hide how
// each format loads, fails and succeeds, and loads returns a running total, which the test
// compares before and after.
struct RetryCase {
  const char* name;
  // The name under which the manager schedules the reload. IsInvoking looks it up as text, so a
  // wrong name would make the check for no pending reload pass without proving anything.
  const char* method;
  // Starts a load by hand; a held ad that could still be shown is used up first.
  std::function<void(RetryRuleTest&, AdsInappManager&)> load;
  std::function<void(RetryRuleTest&)> fail;
  std::function<void(RetryRuleTest&)> succeed;
  std::function<int(const RetryRuleTest&)> loads;
  std::function<int(const AdsInappManager&)> counter;
};

class RetryRuleTest : public AdsFixture, public ::testing::WithParamInterface<RetryCase> {
 public:
  // Public forwards to the fixture's helpers, for the lambdas in the table, which are not members
  // of the class.
  int Count(FakeAdCall call, const char* unit) const { return Loads(call, unit); }
  services::FakeAdService& Ads() { return ads(); }
};

template <class FakeAd, class Ad>
void UseUp(const std::shared_ptr<Ad>& held) {
  // Does nothing when no ad is held, as before the first load, because the cast then gives null.
  // FakeAd has to be named by the caller, while Ad is deduced.
  if (auto* fake = dynamic_cast<FakeAd*>(held.get())) fake->SetCanShow(false);
}

const RetryCase kRetryCases[] = {
    {"AppOpen", "RequestAppOpenAd",
     [](RetryRuleTest&, AdsInappManager& m) { m.RequestAppOpenAd(); },
     [](RetryRuleTest& f) { f.Ads().FailLoad(AdFormat::AppOpen); },
     [](RetryRuleTest& f) { f.Ads().SucceedAppOpenLoad(); },
     [](const RetryRuleTest& f) { return f.Count(FakeAdCall::LoadAppOpenAd, kAppOpenUnit); },
     [](const AdsInappManager& m) { return m.appopenRefreshMultiplier; }},
    {"Interstitial", "RequestAdmobInterstitial",
     [](RetryRuleTest&, AdsInappManager& m) {
       UseUp<services::FakeInterstitialAd>(m.interstitial);
       m.RequestAdmobInterstitial();
     },
     [](RetryRuleTest& f) { f.Ads().FailLoad(AdFormat::Interstitial); },
     [](RetryRuleTest& f) { f.Ads().SucceedInterstitialLoad(); },
     [](const RetryRuleTest& f) {
       return f.Count(FakeAdCall::LoadInterstitialAd, kInterstitialUnit);
     },
     [](const AdsInappManager& m) { return m.interstitialRefreshMultiplier; }},
    {"Rewarded", "RequestAdmobRewardedAd",
     [](RetryRuleTest&, AdsInappManager& m) {
       UseUp<services::FakeRewardedAd>(m.rewardedAd);
       // Goes through the check rather than the request itself, yet the reload after a failure is
       // scheduled under the request's name given above.
       m.CheckAdmobRewarded();
     },
     [](RetryRuleTest& f) { f.Ads().FailLoad(AdFormat::Rewarded); },
     [](RetryRuleTest& f) { f.Ads().SucceedRewardedLoad(); },
     [](const RetryRuleTest& f) { return f.Count(FakeAdCall::LoadRewardedAd, kRewardedUnit); },
     [](const AdsInappManager& m) { return m.rewardedRefreshMultiplier; }},
    {"Banner", "RequestAdmobBanner",
     [](RetryRuleTest&, AdsInappManager& m) { m.RequestAdmobBanner(); },
     [](RetryRuleTest& f) { f.Ads().LatestBannerView(kBannerUnit)->FailLoad(); },
     [](RetryRuleTest& f) { f.Ads().LatestBannerView(kBannerUnit)->CompleteLoad(); },
     [](const RetryRuleTest& f) { return f.Count(FakeAdCall::LoadBanner, kBannerUnit); },
     [](const AdsInappManager& m) { return m.bannerRefreshMultiplier; }},
    {"MediumRectangle", "RequestAdmobMREC",
     [](RetryRuleTest&, AdsInappManager& m) { m.RequestAdmobMREC(); },
     [](RetryRuleTest& f) { f.Ads().LatestBannerView(kMrecUnit)->FailLoad(); },
     [](RetryRuleTest& f) { f.Ads().LatestBannerView(kMrecUnit)->CompleteLoad(); },
     [](const RetryRuleTest& f) { return f.Count(FakeAdCall::LoadBanner, kMrecUnit); },
     [](const AdsInappManager& m) { return m.mrecRefreshMultiplier; }},
};

// The waits add up to 764 s of game time before the success, about 15,280 frames at 20 per second,
// which is why the step is made coarser here.
TEST_P(RetryRuleTest, FailuresWaitLongerUpTo256SecondsAndASuccessResets) {
  const RetryCase& c = GetParam();
  // A coarser step keeps the long waits quick; the banner and app-open start-up loads are kept
  // out of the way so that only the format under test loads.
  world().fixedStep = 1.0f / 20.0f;
  AdsInappManager* m =
      MakeStartedManager(OneReadyAdapter(), [](AdsInappManager& mm) { mm.usingBannerAd = false; });
  // The app-open load is due 2 s after start-up and would otherwise fall inside the waits being
  // measured. The app-open row then starts its load by hand.
  m->CancelInvoke("RequestAppOpenAd");
  // The interstitial has already loaded by itself at start-up; a second request would spoil the
  // count of one.
  if (c.loads(*this) == 0) c.load(*this, *m);
  ASSERT_EQ(c.loads(*this), 1);

  // The wait between a failure and the reload it schedules, in game time.
  auto failAndMeasure = [&] {
    // The total is read before the failure, so the reload shows up as exactly one more. The limit
    // of 300 s leaves room above the longest wait of 256 s.
    const int before = c.loads(*this);
    c.fail(*this);
    tw().Step();  // the failure reaches the manager and schedules the reload
    return SecondsUntil([&] { return c.loads(*this) == before + 1; }, 300);
  };
  const std::vector<double> expected = {4, 8, 16, 32, 64, 128, 256, 256};
  for (size_t i = 0; i < expected.size(); ++i) {
    // The tolerance is a little over two steps of 0.05 s, since one frame passes before measuring
    // starts and the reload can only fall on a frame.
    EXPECT_NEAR(failAndMeasure(), expected[i], 0.11) << c.name << ": failure " << (i + 1);
    // The counter starts at 1 and is raised before the wait is worked out: the first failure gives
    // 2 and 4 s, the seventh 8 and 256 s. The eighth gives 9 but still waits 256 s, so the cap
    // applies to the delay and not to the counter.
    EXPECT_EQ(c.counter(*m), static_cast<int>(i) + 2) << "the counter keeps growing";
  }

  c.succeed(*this);
  tw().Step();
  EXPECT_EQ(c.counter(*m), 1);
  EXPECT_FALSE(m->IsInvoking(c.method)) << "no reload is pending after a success";

  // A fresh load is started by hand, as a success leaves none pending, and its failure must wait 4
  // s again instead of 256 s.
  const int before = c.loads(*this);
  c.load(*this, *m);
  ASSERT_EQ(c.loads(*this), before + 1);
  EXPECT_NEAR(failAndMeasure(), 4.0, 0.11) << c.name << ": the first failure after a success";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RetryRuleTest, ::testing::ValuesIn(kRetryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For example 7 gives 2^7 = 128, while 8, 9 and 50 all give 2^8 = 256. Exact comparison works
// because powers of two have no rounding error in a float.
TEST(RetryDelay, IsTwoToTheCounterCappedAtEight) {
  const std::pair<int, float> table[] = {{2, 4},   {3, 8},   {4, 16},  {7, 128},
                                         {8, 256}, {9, 256}, {50, 256}};
  for (const auto& [counter, seconds] : table)
    EXPECT_EQ(AdsInappManager::RetryDelaySeconds(counter), seconds) << counter;
}

// ---- app-open ads and the gate ----------------------------------------------------------------

class AppOpenTest : public AdsFixture {
 protected:
  // A started manager holding a loaded app-open ad.
  std::shared_ptr<services::FakeAppOpenAd> StartWithAppOpenAd() {
    // The app-open load comes 2 s after start-up, so 2.1 s is just enough. The ad is returned as
    // well as held by the manager, which lets a test ask whether it was destroyed after the
    // manager has dropped it.
    manager_ = MakeStartedManager();
    tw().StepSeconds(2.1f);
    EXPECT_EQ(AppOpenLoads(), 1);
    auto ad = ads().SucceedAppOpenLoad();
    tw().Step();
    EXPECT_EQ(manager_->appOpenAd.get(), ad.get());
    return ad;
  }
  void Foreground() {
    // The state change reaches the manager in a frame, so the Step belongs to every return to the
    // foreground.
    ads().NotifyAppState(AppState::Foreground);
    tw().Step();
  }
  int AppOpenShows() const { return ads().CountCalls(FakeAdCall::ShowAd, kAppOpenUnit); }

  AdsInappManager* manager_ = nullptr;
};

TEST_F(AppOpenTest, ReturningToTheForegroundShowsTheHeldAd) {
  auto ad = StartWithAppOpenAd();
  EXPECT_EQ(manager_->appopenRefreshMultiplier, 1);
  ads().NotifyAppState(AppState::Background);
  tw().Step();
  EXPECT_EQ(AppOpenShows(), 0);
  Foreground();
  EXPECT_EQ(AppOpenShows(), 1);
  // The fake reports opening when told to, so showing and being on screen are separate steps here;
  // isShowingAd follows the second.
  ad->Open();
  tw().Step();
  EXPECT_TRUE(manager_->isShowingAd);

  // On screen: a second return shows nothing more.
  Foreground();
  EXPECT_EQ(AppOpenShows(), 1);

  // Closed: destroyed, next load at once, gate open again 3 s later.
  const int loadsBefore = AppOpenLoads();
  ad->Close();
  tw().Step();
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_FALSE(manager_->isShowingAd);
  EXPECT_EQ(manager_->appOpenAd, nullptr);
  EXPECT_EQ(AppOpenLoads(), loadsBefore + 1);
}

TEST_F(AppOpenTest, NoHeldAdShowsAndLoadsNothing) {
  manager_ = MakeStartedManager();
  tw().StepSeconds(2.1f);
  // After this failure a retry is due in 4 s. The single frame in Foreground() is far too short
  // for it, so an extra load could only come from the return itself.
  ads().FailLoad(AdFormat::AppOpen);
  tw().Step();
  const int loads = AppOpenLoads();
  Foreground();
  EXPECT_EQ(AppOpenShows(), 0);
  EXPECT_EQ(AppOpenLoads(), loads);
}

TEST_F(AppOpenTest, AnAdThatCanNoLongerShowStaysHeldAndNothingHappens) {
  auto ad = StartWithAppOpenAd();
  ad->SetCanShow(false);
  Foreground();
  EXPECT_EQ(AppOpenShows(), 0);
  // The ad is neither replaced nor destroyed: the manager simply skips the show and keeps the same
  // object.
  EXPECT_EQ(manager_->appOpenAd.get(), ad.get());
  EXPECT_FALSE(ad->IsDestroyed());
}

TEST_F(AppOpenTest, FailureToOpenReloadsAtOnceWithoutTouchingTheRetryCounter) {
  auto ad = StartWithAppOpenAd();
  Foreground();
  const int loads = AppOpenLoads();
  ad->FailToShow();
  tw().Step();
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_EQ(manager_->appOpenAd, nullptr);
  // The reload is there after one frame, not after the 4 s of the retry rule, and the counter
  // stays at 1 because failing to show is not a failed load.
  EXPECT_EQ(AppOpenLoads(), loads + 1);
  EXPECT_EQ(manager_->appopenRefreshMultiplier, 1);
  EXPECT_TRUE(manager_->showAppOpenAd);
}

TEST_F(AppOpenTest, ForegroundWithinThreeSecondsAfterAnInterstitialShowsNoAppOpenAd) {
  auto appOpen = StartWithAppOpenAd();
  auto inter = LoadInterstitial();
  manager_->ShowInterstitial();
  // Slightly more than the 3 s between the request and the show, so the interstitial has been
  // shown once by now.
  tw().StepSeconds(3.05f);
  ASSERT_EQ(inter->ShowCount(), 1);
  EXPECT_FALSE(manager_->showAppOpenAd) << "the gate closes when the interstitial's wait ends";
  inter->Close();
  tw().Step();

  // The first return comes about 2.5 s after the close, when the gate is still shut. Another 0.6 s
  // brings it to about 3.1 s, just past the 3 s limit, so the pair brackets the moment of opening.
  tw().StepSeconds(2.5f);
  Foreground();
  EXPECT_EQ(AppOpenShows(), 0) << "2.5 s after the close";
  ads().NotifyAppState(AppState::Background);
  tw().StepSeconds(0.6f);
  Foreground();
  EXPECT_EQ(AppOpenShows(), 1) << "3 s after the close the gate is open again";
}

TEST_F(AppOpenTest, GateStaysClosedAfterAnInterstitialFoundUnusable) {
  auto appOpen = StartWithAppOpenAd();
  auto inter = LoadInterstitial();
  manager_->ShowInterstitial();
  // The ad becomes unusable during the 3 s wait, after the request was accepted. The gate still
  // closes when the wait ends, but with no ad shown there is no close event to open it again.
  inter->SetCanShow(false);
  tw().StepSeconds(3.05f);
  EXPECT_FALSE(manager_->showAppOpenAd);
  // Much longer than the usual 3 s, which rules out a gate that is merely slow to open.
  tw().StepSeconds(20);
  Foreground();
  EXPECT_EQ(AppOpenShows(), 0) << "nothing reopens the gate after an unusable interstitial";
}

}  // namespace
}  // namespace heelwell::game::testing
