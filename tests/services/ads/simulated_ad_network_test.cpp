/*
 * Checks the timing, threading and lifetime rules of the simulated ad network from the caller's
 * side. Most tests share a hand-driven clock with the network: they schedule work, advance the
 * clock to its due time and wait for the worker's callback. Callbacks write to an EventLog, and a
 * LoadResult keeps the ad or error of a load, to be read once the log shows that it arrived. To
 * show that something did not happen, a test first sends a barrier through the worker's queue,
 * usually with Settle. Make has to run before network_ is used.
 */
#include "services/ads/simulated_ad_network.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace heelwell::services {
namespace {

using namespace std::chrono_literals;

// Long enough never to be reached on a healthy run; it only stops a broken one from hanging.
constexpr auto kPatience = 10s;

// Every handler writes here; tests wait for what they expect, never for a length of time.
class EventLog {
 public:
  // Both vectors grow under one lock, so entry i of Threads() is the thread that logged entry i of
  // Events().
  void Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    threads_.push_back(std::this_thread::get_id());
    // Notifying with the mutex still held keeps a woken waiter from returning, and perhaps
    // destroying the log, before changed_ has been used.
    changed_.notify_all();
  }
  // Counts from the start of the log and accepts more than asked for; false means that kPatience
  // ran out.
  bool WaitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return events_.size() >= count; });
  }
  // Searches the whole history, so an event logged before the call satisfies it at once. To wait
  // for a second event of the same name, use WaitForCount.
  bool WaitFor(const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }
  // Returns a copy made under the lock, since the worker may append while the caller is still
  // looking at the result.
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

// Holds whatever a load callback hands over, so the test thread reads it safely.
template <class T>
struct LoadResult {
  std::mutex mutex;
  std::shared_ptr<T> ad;
  std::optional<AdError> error;
  std::thread::id thread;

  // The callback keeps plain references to this object and to the log, so both must stay alive
  // until it has run or the network is gone.
  AdLoadCallback<T> Callback(EventLog& log) {
    return [this, &log](std::shared_ptr<T> loaded, std::optional<AdError> failure) {
      {
        std::lock_guard lock(mutex);
        ad = std::move(loaded);
        error = std::move(failure);
        thread = std::this_thread::get_id();
      }
      // Logged last and outside the block that holds the mutex: a test that has seen "loaded"
      // finds all three fields written, including thread, which it reads without a lock.
      log.Add("loaded");
    };
  }
  std::shared_ptr<T> Loaded() {
    std::lock_guard lock(mutex);
    return ad;
  }
  std::optional<AdError> Error() {
    std::lock_guard lock(mutex);
    return error;
  }
};

// Attach before Show, or the opening events may pass with nobody listening. Failures are logged
// with the name of their code, as in "failed AdNotReady".
void AttachFullScreenEvents(FullScreenAd& ad, EventLog& log) {
  ad.SetOnAdFullScreenContentOpened([&log] { log.Add("opened"); });
  ad.SetOnAdImpressionRecorded([&log] { log.Add("impression"); });
  ad.SetOnAdPaid([&log](const AdValue&) { log.Add("paid"); });
  ad.SetOnAdClicked([&log] { log.Add("clicked"); });
  ad.SetOnAdFullScreenContentClosed([&log] { log.Add("closed"); });
  ad.SetOnAdFullScreenContentFailed(
      [&log](const AdError& e) { log.Add(std::string("failed ") + AdErrorCodeName(e.code)); });
}

// The plain case the tests start from: loads are filled after 2 s, a reward takes 5 s and closing
// is offered at once. One adapter is not ready, which does not stop loads as long as the other one
// is.
SimulationConfig TestConfig() {
  SimulationConfig config;
  // Adapters that answer at once make Initialize usable as a barrier (see Settle).
  config.adapters = {{"SourceA", true, "first", 0.0}, {"SourceB", false, "second", 0.0}};
  config.fillRate = 1.0;
  config.loadLatency = 2.0;
  config.rewardCountdown = 5.0;
  config.closeDelay = 0.0;
  return config;
}

// The clock exists from the start, but the network waits for Make so that a test can adjust the
// configuration first. clock_ is declared before network_ and therefore outlives it.
class SimulatedAdNetworkTest : public ::testing::Test {
 protected:
  void Make(SimulationConfig config) {
    network_ = std::make_unique<SimulatedAdNetwork>(std::move(config), clock_);
  }
  // Returns once the worker has handled everything due now that was scheduled before the call:
  // the network runs its tasks in order of due time, then of scheduling.
  void Settle() {
    // The promise is shared with the callback, so an answer that comes after the wait has timed
    // out still finds it alive. A failed ASSERT here leaves Settle, not the test that called it.
    auto done = std::make_shared<std::promise<void>>();
    network_->Initialize([done](const AdapterStatusMap&) { done->set_value(); });
    ASSERT_EQ(done->get_future().wait_for(kPatience), std::future_status::ready);
  }
  // Needs a log without a "loaded" entry: an older one would end the wait before this load had
  // answered, while its callback still refers to the local result.
  std::shared_ptr<InterstitialAd> LoadInterstitial(EventLog& log) {
    LoadResult<InterstitialAd> result;
    network_->LoadInterstitialAd("unit", AdRequest{}, result.Callback(log));
    // The latency counts from the request, so the clock moves after the call; advancing it first
    // would leave the load a full 2 s away.
    clock_->Advance(network_->Config().loadLatency);
    EXPECT_TRUE(log.WaitFor("loaded"));
    return result.Loaded();
  }

  std::shared_ptr<ManualServiceClock> clock_ = std::make_shared<ManualServiceClock>();
  std::unique_ptr<SimulatedAdNetwork> network_;
};

TEST_F(SimulatedAdNetworkTest, EveryCallbackArrivesOnAWorkerThreadNotTheCallers) {
  Make(TestConfig());
  EventLog log;
  network_->Initialize([&log](const AdapterStatusMap&) { log.Add("initialized"); });
  const int subscription = network_->SubscribeAppState([&log](AppState) { log.Add("app state"); });
  network_->NotifyAppState(AppState::Background);
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  AttachFullScreenEvents(*ad, log);
  ad->Show();
  // "paid" is the last of the three opening events, so the closing cannot get in between them.
  ASSERT_TRUE(log.WaitFor("paid"));
  ASSERT_TRUE(network_->CloseOverlay());
  ASSERT_TRUE(log.WaitFor("closed"));

  const auto threads = log.Threads();
  // The seven are initialized, app state, loaded, opened, impression, paid and closed.
  ASSERT_EQ(threads.size(), 7u) << ::testing::PrintToString(log.Events());
  for (const auto& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
  // The handler refers to the local log, which is destroyed before the fixture's network.
  network_->UnsubscribeAppState(subscription);
}

TEST_F(SimulatedAdNetworkTest, InitializationReportsEveryAdapterWithItsState) {
  Make(TestConfig());
  std::promise<AdapterStatusMap> statuses;
  // An adapter that is not ready does not hold the answer back or drop out of it; SourceB is in
  // the map with its own state.
  network_->Initialize([&](const AdapterStatusMap& map) { statuses.set_value(map); });
  auto future = statuses.get_future();
  ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
  const AdapterStatusMap map = future.get();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("SourceA").state, AdapterState::Ready);
  EXPECT_EQ(map.at("SourceA").description, "first");
  EXPECT_EQ(map.at("SourceB").state, AdapterState::NotReady);
}

TEST_F(SimulatedAdNetworkTest, InitializationWaitsForTheSlowestAdapter) {
  SimulationConfig config = TestConfig();
  config.adapters = {{"Quick", true, "", 0.5}, {"Slow", true, "", 3.0}};
  Make(config);
  EventLog log;
  network_->Initialize([&log](const AdapterStatusMap& map) {
    log.Add("initialized " + std::to_string(map.at("Slow").latencyMillis));
  });
  clock_->Advance(2.9);
  // A load that fails at once is a barrier here: nothing due before it may still be waiting.
  LoadResult<InterstitialAd> barrier;
  // Settle cannot serve here, because its own Initialize would wait for the slow adapter too. The
  // empty unit id makes the load fail without latency.
  network_->LoadInterstitialAd("", AdRequest{}, barrier.Callback(log));
  ASSERT_TRUE(log.WaitFor("loaded"));
  // At 2.9 s the quick adapter has long been due at 0.5 s, yet nothing is reported: there is one
  // answer for all adapters, not one for each.
  EXPECT_EQ(log.Events(), std::vector<std::string>{"loaded"});
  clock_->Advance(0.1);
  EXPECT_TRUE(log.WaitFor("initialized 3000"));
}

TEST_F(SimulatedAdNetworkTest, NoReadyAdapterMeansEveryLoadFails) {
  SimulationConfig config = TestConfig();
  std::string error;
  // The options are laid over TestConfig, whose fill rate of 1.0 rules out a missing fill as the
  // cause; the error is accordingly Internal and not NoFill.
  config = SimulatedAdNetwork::ParseOptions("adapters=notready", config, &error);
  ASSERT_EQ(error, "");
  Make(config);
  std::promise<AdapterStatusMap> statuses;
  network_->Initialize([&](const AdapterStatusMap& map) { statuses.set_value(map); });
  auto future = statuses.get_future();
  ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
  for (const auto& [name, status] : future.get()) {
    EXPECT_EQ(status.state, AdapterState::NotReady) << name;
  }

  EventLog log;
  LoadResult<RewardedAd> result;
  network_->LoadRewardedAd("unit", AdRequest{}, result.Callback(log));
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("loaded"));
  EXPECT_EQ(result.Loaded(), nullptr);
  ASSERT_TRUE(result.Error());
  EXPECT_EQ(result.Error()->code, AdErrorCode::Internal);
}

// A failed load brings no ad and an error of one of the configured kinds.
struct FailureCase {
  const char* options;
  AdErrorCode expected;
};

class FailedLoadTest : public SimulatedAdNetworkTest,
                       public ::testing::WithParamInterface<FailureCase> {};

// With a fill rate of 0 the load still takes its 2 s before it fails. The kind is NoFill unless a
// fail option names another, as the first case below shows.
TEST_P(FailedLoadTest, NoFillGivesTheConfiguredErrorAndNoAd) {
  std::string error;
  Make(SimulatedAdNetwork::ParseOptions(GetParam().options, TestConfig(), &error));
  ASSERT_EQ(error, "");
  EventLog log;
  LoadResult<InterstitialAd> result;
  network_->LoadInterstitialAd("unit", AdRequest{}, result.Callback(log));
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("loaded"));
  EXPECT_EQ(result.Loaded(), nullptr);
  ASSERT_TRUE(result.Error());
  EXPECT_EQ(result.Error()->code, GetParam().expected) << Describe(*result.Error());
  EXPECT_NE(result.thread, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedLoadTest,
                         ::testing::Values(FailureCase{"fill=0", AdErrorCode::NoFill},
                                           FailureCase{"fill=0,fail=network", AdErrorCode::Network},
                                           FailureCase{"fill=0,fail=internal",
                                                       AdErrorCode::Internal}));

TEST_F(SimulatedAdNetworkTest, LoadArrivesOnlyOnceItsLatencyHasPassed) {
  Make(TestConfig());  // latency 2 s, no jitter
  EventLog log;
  LoadResult<AppOpenAd> result;
  network_->LoadAppOpenAd("unit", ScreenOrientation::Portrait, AdRequest{}, result.Callback(log));
  clock_->Advance(1.99);
  // Without this barrier an empty log could just mean that the worker was slow; after it, a load
  // due by 1.99 s would have been logged.
  Settle();
  EXPECT_TRUE(log.Events().empty());
  clock_->Advance(0.01);
  ASSERT_TRUE(log.WaitFor("loaded"));
  ASSERT_TRUE(result.Loaded());
  EXPECT_FALSE(result.Error());
  EXPECT_TRUE(result.Loaded()->CanShowAd());
  EXPECT_EQ(result.Loaded()->AdUnitId(), "unit");
}

// Stands outside the fixture because it needs no manual clock: the 20 ms really pass, and the wait
// ends as soon as the callback comes.
TEST(SimulatedAdNetworkRealTimeTest, ShortLatencyLoadArrivesInRealTime) {
  SimulationConfig config = TestConfig();
  config.loadLatency = 0.02;
  SimulatedAdNetwork network(config);  // the steady clock
  EventLog log;
  LoadResult<InterstitialAd> result;
  network.LoadInterstitialAd("unit", AdRequest{}, result.Callback(log));
  ASSERT_TRUE(log.WaitFor("loaded"));
  EXPECT_TRUE(result.Loaded());
}

TEST_F(SimulatedAdNetworkTest, SameSeedGivesTheSameOutcomes) {
  // Each run builds a fresh network on the same clock, which stands 10 s later every time, so
  // equal patterns also show that the outcome does not hang on the clock's reading.
  const auto outcomes = [&](uint64_t seed) {
    SimulationConfig config = TestConfig();
    config.seed = seed;
    config.fillRate = 0.5;
    config.latencyJitter = 0.5;
    Make(config);
    EventLog log;
    // The results are held by pointer because each callback keeps the address of its LoadResult,
    // which must not move when the vector grows.
    std::vector<std::unique_ptr<LoadResult<InterstitialAd>>> results;
    for (int i = 0; i < 24; ++i) {
      results.push_back(std::make_unique<LoadResult<InterstitialAd>>());
      network_->LoadInterstitialAd("unit", AdRequest{}, results.back()->Callback(log));
    }
    clock_->Advance(10.0);
    EXPECT_TRUE(log.WaitForCount(results.size()));
    std::string pattern;
    // Written in the order of the requests, not of arrival, so the jitter cannot reorder the
    // pattern. A filled load gives A, a failed one a dash.
    for (auto& result : results) pattern += result->Loaded() ? 'A' : '-';
    // Ends the network while log and results still exist, as callbacks left over after a failed
    // wait would refer to them.
    network_.reset();
    return pattern;
  };
  const std::string first = outcomes(7);
  EXPECT_EQ(outcomes(7), first);
  // Equal runs alone would also pass if every load were filled or none were. With 24 independent
  // draws at 0.5, either has a chance of about one in 17 million.
  EXPECT_NE(first.find('A'), std::string::npos);
  EXPECT_NE(first.find('-'), std::string::npos);
  EXPECT_NE(outcomes(8), first);
}

TEST_F(SimulatedAdNetworkTest, UnknownUnitOrUnitOfAnotherFormatIsAnInvalidRequest) {
  SimulationConfig config = TestConfig();
  // Once units are listed, a request must match both name and format: banner-1 is known but
  // refused as an interstitial. TestConfig lists none, which is why other tests can use names such
  // as "unit" freely.
  config.adUnits = {{"inter-1", AdFormat::Interstitial}, {"banner-1", AdFormat::Banner}};
  Make(config);
  for (const char* unit : {"", "nobody", "banner-1"}) {
    EventLog log;
    LoadResult<InterstitialAd> result;
    network_->LoadInterstitialAd(unit, AdRequest{}, result.Callback(log));
    ASSERT_TRUE(log.WaitFor("loaded")) << unit;  // invalid requests fail without latency
    ASSERT_TRUE(result.Error()) << unit;
    EXPECT_EQ(result.Error()->code, AdErrorCode::InvalidRequest) << unit;
  }
  EventLog log;
  LoadResult<InterstitialAd> result;
  network_->LoadInterstitialAd("inter-1", AdRequest{}, result.Callback(log));
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("loaded"));
  EXPECT_TRUE(result.Loaded());
}

TEST_F(SimulatedAdNetworkTest, RewardedAdCountsDownThenEarnsItsRewardThenOffersClose) {
  SimulationConfig config = TestConfig();
  config.reward = {"coins", 25};
  Make(config);
  EventLog log;
  LoadResult<RewardedAd> result;
  network_->LoadRewardedAd("unit", AdRequest{}, result.Callback(log));
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("loaded"));
  auto ad = result.Loaded();
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->GetRewardItem(), (Reward{"coins", 25}));
  AttachFullScreenEvents(*ad, log);

  // The reward handler writes earned on the worker while the test owns it, hence the lock on both
  // sides.
  std::mutex rewardMutex;
  std::optional<Reward> earned;
  ad->Show([&](const Reward& reward) {
    {
      std::lock_guard lock(rewardMutex);
      earned = reward;
    }
    log.Add("reward");
  });
  EXPECT_FALSE(ad->CanShowAd());
  // Read straight after Show without waiting: the overlay is up when Show returns, even though the
  // events reach the log later.
  auto overlay = network_->CurrentOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->format, AdFormat::Rewarded);
  EXPECT_DOUBLE_EQ(overlay->secondsUntilReward, 5.0);
  EXPECT_FALSE(overlay->closeOffered);
  // Closing is refused until the countdown is over, although closeDelay is 0. After 4 of the 5 s
  // there is 1 s left and the answer is still no.
  EXPECT_FALSE(network_->CloseOverlay());

  clock_->Advance(4.0);
  Settle();
  const auto soFar = log.Events();
  EXPECT_EQ(std::count(soFar.begin(), soFar.end(), "reward"), 0);
  overlay = network_->CurrentOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_NEAR(overlay->secondsUntilReward, 1.0, 1e-9);
  EXPECT_FALSE(network_->CloseOverlay());

  clock_->Advance(1.0);
  // Close at once, before the worker may have run the reward: the reward still comes first.
  EXPECT_TRUE(network_->CloseOverlay());
  EXPECT_FALSE(network_->CurrentOverlay());
  ASSERT_TRUE(log.WaitFor("closed"));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"loaded", "opened", "impression", "paid",
                                                    "reward", "closed"}));
  std::lock_guard lock(rewardMutex);
  EXPECT_EQ(earned, (Reward{"coins", 25}));
}

TEST_F(SimulatedAdNetworkTest, AutoCloseClosesFullScreenAdsOnceTheirCloseIsOffered) {
  SimulationConfig config = TestConfig();
  config.autoClose = true;
  config.closeDelay = 1.0;
  Make(config);
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  AttachFullScreenEvents(*ad, log);
  ad->Show();
  ASSERT_TRUE(log.WaitFor("paid"));
  ASSERT_TRUE(network_->CurrentOverlay());
  // Closing is offered 1 s after the ad opens. With autoClose set, that moment also closes it,
  // with no call to CloseOverlay.
  EXPECT_FALSE(network_->CurrentOverlay()->closeOffered);
  clock_->Advance(1.0);
  ASSERT_TRUE(log.WaitFor("closed"));
  EXPECT_FALSE(network_->CurrentOverlay());
}

TEST_F(SimulatedAdNetworkTest, AFullScreenAdIsShownOnceAndOneAtATime) {
  Make(TestConfig());
  // Separate logs show which ad each failure belongs to, and give each load a log without an
  // earlier "loaded".
  EventLog firstLog;
  EventLog secondLog;
  auto first = LoadInterstitial(firstLog);
  auto second = LoadInterstitial(secondLog);
  ASSERT_TRUE(first && second);
  AttachFullScreenEvents(*first, firstLog);
  AttachFullScreenEvents(*second, secondLog);

  first->Show();
  second->Show();  // the first is still on screen
  // The two refusals differ: an ad blocked by another on screen reports AdNotReady, one that has
  // already been shown reports AdAlreadyUsed.
  ASSERT_TRUE(secondLog.WaitFor("failed AdNotReady"));
  ASSERT_TRUE(network_->CloseOverlay());
  ASSERT_TRUE(firstLog.WaitFor("closed"));
  first->Show();  // used up
  ASSERT_TRUE(firstLog.WaitFor("failed AdAlreadyUsed"));
  EXPECT_FALSE(network_->CurrentOverlay());
}

TEST_F(SimulatedAdNetworkTest, AnExpiredAdCannotBeShown) {
  SimulationConfig config = TestConfig();
  config.expiry = 60.0;
  Make(config);
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  AttachFullScreenEvents(*ad, log);
  clock_->Advance(59.0);
  // The age counts from the arrival of the ad, not from the request, which by now lies 61 s back.
  // The limit itself is already too late: at exactly 60 s the ad can no longer be shown.
  EXPECT_TRUE(ad->CanShowAd());
  clock_->Advance(1.0);
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();
  ASSERT_TRUE(log.WaitFor("failed AdNotReady"));
  EXPECT_FALSE(network_->CurrentOverlay());
}

TEST_F(SimulatedAdNetworkTest, DestroyingAShownAdRemovesItsOverlayWithoutEvents) {
  Make(TestConfig());
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  AttachFullScreenEvents(*ad, log);
  ad->Show();
  // Waits for the last opening event, so that the count taken next cannot grow by events still on
  // their way.
  ASSERT_TRUE(log.WaitFor("paid"));
  const size_t before = log.Events().size();
  ad->Destroy();
  EXPECT_FALSE(network_->CurrentOverlay());
  EXPECT_FALSE(network_->CloseOverlay());
  network_->ClickOverlay();
  clock_->Advance(10.0);
  // Neither the close, the click nor the 10 s may have queued an event; the barrier makes sure
  // that one would be in the log by now.
  Settle();
  EXPECT_EQ(log.Events().size(), before);
}

TEST_F(SimulatedAdNetworkTest, DestroyWaitsForAHandlerOfThatAdRunningOnTheWorker) {
  Make(TestConfig());
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  std::promise<void> inside;
  std::promise<void> release;
  auto released = release.get_future().share();
  // This handler holds the worker inside the ad until the test releases it. The wait is bounded,
  // so a failing test cannot hang here for good.
  ad->SetOnAdFullScreenContentOpened([&] {
    inside.set_value();
    released.wait_for(kPatience);
    log.Add("handler done");
  });
  ad->Show();
  // Checked before the thread exists: leaving the test past a thread that has not been joined
  // would terminate the process.
  ASSERT_EQ(inside.get_future().wait_for(kPatience), std::future_status::ready);
  std::thread destroyer([&] {
    ad->Destroy();
    log.Add("destroy returned");
  });
  // Gives a faulty Destroy the chance to return early; a sound one cannot, however long this is.
  std::this_thread::sleep_for(50ms);
  release.set_value();
  destroyer.join();
  // The order is the proof: had Destroy not waited, "destroy returned" would stand before "handler
  // done".
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"loaded", "handler done", "destroy returned"}));
}

TEST_F(SimulatedAdNetworkTest, HandlersMayDestroyTheirAdAndLoadTheNextOne) {
  Make(TestConfig());
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  LoadResult<InterstitialAd> next;
  // What the game does from its closed handler; from the worker thread this must not deadlock.
  ad->SetOnAdFullScreenContentClosed([&] {
    // Destroy waits for a running handler of its ad, but this call comes from that very handler
    // and would otherwise wait for itself.
    ad->Destroy();
    network_->LoadInterstitialAd("unit", AdRequest{}, next.Callback(log));
    log.Add("closed");
  });
  ad->Show();
  ASSERT_TRUE(network_->CloseOverlay());
  // The handler has requested the next load by the time it logs this, so the 2 s advanced below
  // are counted from that request.
  ASSERT_TRUE(log.WaitFor("closed"));
  EXPECT_FALSE(ad->CanShowAd());
  clock_->Advance(2.0);
  // Counts to three (loaded, closed, loaded), because WaitFor would be satisfied by the first
  // "loaded".
  ASSERT_TRUE(log.WaitForCount(3));
  EXPECT_TRUE(next.Loaded());
}

TEST_F(SimulatedAdNetworkTest, BannerIsDrawnAtItsAnchorOnceLoadedAndNotHidden) {
  Make(TestConfig());  // screen width 360
  EventLog log;
  auto view = network_->CreateBannerView(
      "banner", AdSize::AnchoredAdaptive(ScreenOrientation::Portrait), AdPosition::Bottom);
  EXPECT_EQ(view->Size().width, 360);
  EXPECT_EQ(view->Size().height, 54);
  view->SetOnBannerAdLoaded([&log] { log.Add("loaded"); });
  view->SetOnAdImpressionRecorded([&log] { log.Add("impression"); });
  view->LoadAd(AdRequest{});
  // Not hidden, but the load has not arrived yet: a banner needs both to be drawn.
  EXPECT_TRUE(network_->VisibleBanners().empty());
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("impression"));
  auto visible = network_->VisibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].adUnitId, "banner");
  EXPECT_EQ(visible[0].position, AdPosition::Bottom);
  EXPECT_EQ(visible[0].size, view->Size());

  view->Hide();
  // Hide, Show and Destroy take effect before they return, so no barrier is needed, and showing
  // the banner again needs no new load.
  EXPECT_TRUE(network_->VisibleBanners().empty());
  view->Show();
  EXPECT_EQ(network_->VisibleBanners().size(), 1u);
  view->Destroy();
  EXPECT_TRUE(network_->VisibleBanners().empty());
}

TEST_F(SimulatedAdNetworkTest, BannerLoadedWhileHiddenStaysHidden) {
  Make(TestConfig());
  EventLog log;
  auto view = network_->CreateBannerView("mrec", AdSize::MediumRectangle(), AdPosition::Center);
  view->SetOnBannerAdLoaded([&log] { log.Add("loaded"); });
  // Hiding before the load is remembered: the load still succeeds and reports, but does not bring
  // the banner up.
  view->Hide();
  view->LoadAd(AdRequest{});
  clock_->Advance(2.0);
  ASSERT_TRUE(log.WaitFor("loaded"));
  EXPECT_TRUE(network_->VisibleBanners().empty());
}

TEST_F(SimulatedAdNetworkTest, FailedBannerLoadReportsTheErrorAndShowsNothing) {
  SimulationConfig config = TestConfig();
  config.fillRate = 0.0;
  Make(config);
  EventLog log;
  auto view = network_->CreateBannerView("banner", AdSize::Banner(), AdPosition::Top);
  view->SetOnBannerAdLoadFailed(
      [&log](const AdError& e) { log.Add(std::string("failed ") + AdErrorCodeName(e.code)); });
  view->LoadAd(AdRequest{});
  clock_->Advance(2.0);
  // TestConfig names no kind of failure, so the missing fill is reported as NoFill, through the
  // failure handler alone.
  ASSERT_TRUE(log.WaitFor("failed NoFill"));
  EXPECT_TRUE(network_->VisibleBanners().empty());
}

TEST_F(SimulatedAdNetworkTest, DestroyWhileLoadingDeliversNothingAfterwards) {
  Make(TestConfig());
  EventLog log;
  auto view = network_->CreateBannerView("banner", AdSize::Banner(), AdPosition::Bottom);
  view->SetOnBannerAdLoaded([&log] { log.Add("loaded"); });
  view->SetOnBannerAdLoadFailed([&log](const AdError&) { log.Add("failed"); });
  view->LoadAd(AdRequest{});
  clock_->Advance(1.0);
  // Destroyed 1 s into a load of 2 s. The clock then runs well past the due time, and neither the
  // success nor the failure handler may be called.
  view->Destroy();
  clock_->Advance(5.0);
  Settle();
  EXPECT_TRUE(log.Events().empty());
  EXPECT_TRUE(network_->VisibleBanners().empty());
}

TEST_F(SimulatedAdNetworkTest, ALaterLoadOfTheSameBannerSupersedesTheEarlierOne) {
  Make(TestConfig());
  EventLog log;
  auto view = network_->CreateBannerView("banner", AdSize::Banner(), AdPosition::Bottom);
  view->SetOnBannerAdLoaded([&log] { log.Add("loaded"); });
  view->LoadAd(AdRequest{});
  clock_->Advance(1.0);
  // The first load was due at 2 s; this one, requested at 1 s, is due at 3 s. Nothing may arrive
  // at 2 s, and just one "loaded" at 3 s.
  view->LoadAd(AdRequest{});
  clock_->Advance(1.0);  // the first would be due now
  Settle();
  EXPECT_TRUE(log.Events().empty());
  clock_->Advance(1.0);
  EXPECT_TRUE(log.WaitFor("loaded"));
  // Gives a second, unwanted "loaded" the time to reach the log before the events are counted.
  Settle();
  EXPECT_EQ(log.Events().size(), 1u);
}

TEST_F(SimulatedAdNetworkTest, DestroyingTheNetworkDropsLoadsInFlight) {
  Make(TestConfig());
  // Shared with the callback rather than captured by reference, so a late call would still find
  // the flag alive.
  auto called = std::make_shared<std::atomic<bool>>(false);
  network_->LoadInterstitialAd(
      "unit", AdRequest{},
      [called](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { called->store(true); });
  clock_->Advance(1.0);
  network_.reset();
  clock_->Advance(5.0);  // nobody listens any more; must not crash either
  EXPECT_FALSE(called->load());
}

TEST_F(SimulatedAdNetworkTest, AnAdOutlivingItsNetworkIsHarmless) {
  Make(TestConfig());
  EventLog log;
  auto ad = LoadInterstitial(log);
  ASSERT_TRUE(ad);
  network_.reset();
  // Without its network the ad reports that it cannot be shown, and the two calls below simply
  // return. No handlers are attached; the test passes by getting through them.
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();
  ad->Destroy();
}

TEST_F(SimulatedAdNetworkTest, AppStateNotifierReportsChangesOnlyUntilUnsubscribed) {
  Make(TestConfig());
  EventLog log;
  const int id =
      network_->SubscribeAppState([&log](AppState state) { log.Add(AppStateName(state)); });
  // The network starts in the foreground. Of the four notices before unsubscribing, two change the
  // state and are reported.
  network_->NotifyAppState(AppState::Foreground);  // already in front: no news
  network_->NotifyAppState(AppState::Background);
  network_->NotifyAppState(AppState::Background);
  network_->NotifyAppState(AppState::Foreground);
  ASSERT_TRUE(log.WaitForCount(2));
  network_->UnsubscribeAppState(id);
  // A real change, since the last state was foreground; it would be logged if the subscription
  // still held, and Settle gives it the chance.
  network_->NotifyAppState(AppState::Background);
  Settle();
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"background", "foreground"}));
}

}  // namespace
}  // namespace heelwell::services
