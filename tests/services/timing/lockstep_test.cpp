// The services on the frame's lockstep clock: nothing is delivered between moves, a move returns
// with everything due delivered, and several services deliver in the order they joined. These
// hold however the threads are scheduled, so they are checked right after each move, with no
// waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/main_thread_queue.hpp"
#include "engine/util/log.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "services/http/curl_http_client.hpp"
#include "services/http/loopback_server.hpp"
#include "services/timing/service_clock.hpp"
#include "services/timing/timed_worker.hpp"

namespace heelwell::services {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<ManualServiceClock> LockstepClock(
    ManualServiceClock::Delivery delivery = ManualServiceClock::Delivery::Lockstep) {
  return std::make_shared<ManualServiceClock>(delivery);
}

// What ran, from any thread, in order.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void Add(std::string entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(entries, {});
  }
};

// The same rules with worker threads (the desktop) and without (the page's main loop).
class LockstepWorkerTest : public ::testing::TestWithParam<ManualServiceClock::Delivery> {
 protected:
  std::shared_ptr<ManualServiceClock> LockstepClock() {
    return services::LockstepClock(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Delivery, LockstepWorkerTest,
                         ::testing::Values(ManualServiceClock::Delivery::Lockstep,
                                           ManualServiceClock::Delivery::MainLoop),
                         [](const auto& info) {
                           return info.param == ManualServiceClock::Delivery::MainLoop ? "MainLoop"
                                                                                       : "Threads";
                         });

TEST_P(LockstepWorkerTest, EachMoveDeliversExactlyWhatFellDueByThen) {
  auto clock = LockstepClock();
  Journal journal;
  TimedWorker worker("test", clock);
  for (double delay : {0.0, 0.25, 0.5, 1.0}) {
    worker.Post(delay, [&journal, delay] { journal.Add(std::to_string(delay)); });
  }
  struct Move {
    double to;
    std::vector<std::string> delivered;
  };
  const Move moves[] = {
      {0.0, {"0.000000"}}, {0.2, {}},           {0.5, {"0.250000", "0.500000"}},
      {0.99, {}},          {1.0, {"1.000000"}}, {5.0, {}},
  };
  for (const Move& move : moves) {
    clock->AdvanceTo(move.to);
    EXPECT_EQ(journal.Take(), move.delivered) << "the move to " << move.to;
  }
}

TEST_P(LockstepWorkerTest, WorkPostedBetweenMovesWaitsForTheNextMoveEvenWhenDueAtOnce) {
  auto clock = LockstepClock();
  std::atomic<int> runs{0};
  TimedWorker worker("test", clock);
  clock->AdvanceTo(1.0);
  worker.Post(0.0, [&] { ++runs; });
  // Nothing may run between moves; a wrong worker would have run it by now.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs.load(), 0);
  clock->AdvanceTo(1.0 + 1.0 / 60.0);
  EXPECT_EQ(runs.load(), 1);
}

TEST_P(LockstepWorkerTest, WorkThatPostsMoreDueNowIsAllDeliveredInTheSameMove) {
  auto clock = LockstepClock();
  Journal journal;
  TimedWorker worker("test", clock);
  worker.Post(0.0, [&] {
    journal.Add("first");
    worker.Post(0.0, [&] { journal.Add("second"); });
    worker.Post(0.5, [&] { journal.Add("later"); });
  });
  clock->AdvanceTo(0.1);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"first", "second"}));
  clock->AdvanceTo(0.59);  // due half a second after the move that ran "first"
  EXPECT_TRUE(journal.Take().empty());
  clock->AdvanceTo(0.6);
  EXPECT_EQ(journal.Take(), std::vector<std::string>{"later"});
}

TEST_P(LockstepWorkerTest, ServicesDeliverInTheOrderTheyJoinedWhateverTheirThreadsDo) {
  // Many rounds: with free workers the two would interleave at random.
  auto clock = LockstepClock();
  Journal journal;
  TimedWorker a("a", clock);
  TimedWorker b("b", clock);
  for (int round = 0; round < 200; ++round) {
    b.Post(0.0, [&] { journal.Add("b1"); });
    a.Post(0.0, [&] { journal.Add("a1"); });
    b.Post(0.0, [&] { journal.Add("b2"); });
    a.Post(0.0, [&] { journal.Add("a2"); });
    clock->Advance(1.0 / 60.0);
    ASSERT_EQ(journal.Take(), (std::vector<std::string>{"a1", "a2", "b1", "b2"}))
        << "round " << round;
  }
}

TEST_P(LockstepWorkerTest, AJoinOrderDecidesTheDeliveriesWhateverOrderTheServicesWereMadeIn) {
  auto clock = LockstepClock();
  clock->SetJoinOrder({"first", "second"});
  Journal journal;
  TimedWorker unlisted("unlisted", clock);
  TimedWorker second("second", clock);
  TimedWorker first("first", clock);
  EXPECT_EQ(clock->ListenerNames(), (std::vector<std::string>{"first", "second", "unlisted"}));
  unlisted.Post(0.0, [&] { journal.Add("unlisted"); });
  second.Post(0.0, [&] { journal.Add("second"); });
  first.Post(0.0, [&] { journal.Add("first"); });
  clock->Advance(1.0 / 60.0);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"first", "second", "unlisted"}));
}

TEST_P(LockstepWorkerTest, StopRunningPendingRunsWhatIsQueuedEvenBeforeItIsDue) {
  auto clock = LockstepClock();
  std::atomic<int> runs{0};
  {
    TimedWorker worker("test", clock);
    worker.Post(10.0, [&] { ++runs; });
    worker.Stop(TimedWorker::Pending::kRun);
  }
  EXPECT_EQ(runs.load(), 1);
  {
    TimedWorker worker("test", clock);
    worker.Post(0.0, [&] { ++runs; });
  }  // dropped: never due, never run
  EXPECT_EQ(runs.load(), 1);
}

TEST_P(LockstepWorkerTest, ClosuresRunOnTheWorkersThreadOrWithoutThreadsOnTheMovingOne) {
  auto clock = LockstepClock();
  TimedWorker worker("test", clock);
  std::optional<std::thread::id> ranOn;
  worker.Post(0.0, [&] { ranOn = std::this_thread::get_id(); });
  clock->Advance(1.0 / 60.0);
  ASSERT_TRUE(ranOn.has_value());
  EXPECT_EQ(*ranOn == std::this_thread::get_id(), clock->DeliversInMove());
}

TEST_P(LockstepWorkerTest, AClosureThatStopsItsOwnWorkerEndsTheDeliveries) {
  auto clock = LockstepClock();
  std::atomic<int> runs{0};
  auto worker = std::make_unique<TimedWorker>("test", clock);
  worker->Post(0.0, [&] {
    ++runs;
    worker->Stop(TimedWorker::Pending::kRun);
  });
  worker->Post(0.0, [&] { ++runs; });
  clock->Advance(1.0 / 60.0);
  clock->Advance(1.0 / 60.0);
  EXPECT_EQ(runs.load(), 1);
}

TEST_P(LockstepWorkerTest, TheOwnerGoingRightAfterAClosureStoppedItsWorkerWaitsForThatClosure) {
  auto clock = LockstepClock();
  std::atomic<bool> closureReturned{false};
  auto worker = std::make_unique<TimedWorker>("test", clock);
  worker->Post(0.0, [&] {
    worker->Stop(TimedWorker::Pending::kRun);
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();  // the owner goes meanwhile
    closureReturned = true;
  });
  clock->Advance(1.0 / 60.0);
  worker.reset();
  EXPECT_TRUE(closureReturned.load());
}

TEST_P(LockstepWorkerTest, AnAdLoadAnswersInTheMoveThatReachesItsLatency) {
  auto clock = LockstepClock();
  SimulationConfig config;
  config.loadLatency = 1.0;
  config.latencyJitter = 0.0;
  config.fillRate = 1.0;
  SimulatedAdNetwork network(config, clock);
  std::atomic<int> answers{0};
  std::thread::id answeredOn;
  std::mutex mutex;
  network.LoadInterstitialAd("unit", AdRequest{},
                             [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) {
                               std::lock_guard lock(mutex);
                               answeredOn = std::this_thread::get_id();
                               ++answers;
                             });
  for (int frame = 1; frame <= 59; ++frame) {
    clock->AdvanceTo(frame / 60.0);
    ASSERT_EQ(answers.load(), 0) << "frame " << frame;
  }
  clock->AdvanceTo(1.0);
  EXPECT_EQ(answers.load(), 1);
  std::lock_guard lock(mutex);
  // The network's own thread, or with no threads the one that moved the clock.
  EXPECT_EQ(answeredOn == std::this_thread::get_id(), clock->DeliversInMove());
}

class LockstepHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    // Slower than many frames of a fast machine.
    server.ServeSlow("/slow", "slow answer", 4, 30ms);
    server.ServeText("/fast", "fast answer");
  }
  std::vector<std::string> Answered() {
    queue.RunAll();
    return std::exchange(answers, {});
  }
  void Ask(CurlHttpClient& client, const std::string& path) {
    HttpOptions options;
    options.maxBodyBytes = 1024;
    client.Get(server.Url(path), options, [this](HttpResult result) {
      answers.push_back(result.ok ? result.body : result.error);
    });
  }

  LoopbackServer server;
  engine::MainThreadQueue queue;
  std::vector<std::string> answers;
  std::shared_ptr<ManualServiceClock> clock = LockstepClock();
};

TEST_F(LockstepHttpTest, HeadlessTheNextFrameWaitsForEveryAnswerAskedBeforeIt) {
  CurlHttpClient client(queue, CurlHttpClient::Delivery::Lockstep, clock);
  Ask(client, "/slow");
  Ask(client, "/fast");
  EXPECT_TRUE(Answered().empty());
  clock->Advance(1.0 / 60.0);
  EXPECT_EQ(Answered(), (std::vector<std::string>{"slow answer", "fast answer"}));
}

TEST_F(LockstepHttpTest, InAWindowAFrameHandsOverOnlyWhatHasArrivedInTheOrderAsked) {
  CurlHttpClient client(queue, CurlHttpClient::Delivery::AtFrame, clock);
  Ask(client, "/slow");
  Ask(client, "/fast");
  std::vector<std::string> all;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (all.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    clock->Advance(1.0 / 60.0);
    for (std::string& answer : Answered()) all.push_back(std::move(answer));
    std::this_thread::sleep_for(1ms);
  }
  // The fast one arrives first but waits for the slow one asked before it.
  EXPECT_EQ(all, (std::vector<std::string>{"slow answer", "fast answer"}));
}

// The library is loaded by the first move that finds a request (a game's second frame), never
// before: a frame that asks is not held up by the load, and a run that asks nothing never pays
// for it. A library that is not there shows when it is loaded, in one error line.
TEST_F(LockstepHttpTest, TheLibraryIsLoadedByTheFirstMoveThatFindsARequestAndThatMoveAnswers) {
  engine::LogCapture log;
  {
    CurlHttpClient client(queue, CurlHttpClient::Delivery::Lockstep, clock, {},
                          "libheelwell-absent-curl.so.4");
    clock->Advance(1.0 / 60.0);
    EXPECT_EQ(log.CountContaining("libheelwell-absent-curl", engine::LogLevel::Error), 0)
        << "loaded by a move with nothing asked";
    Ask(client, "/fast");
    EXPECT_EQ(log.CountContaining("libheelwell-absent-curl", engine::LogLevel::Error), 0)
        << "loaded by the request itself, in the frame that asked";
    clock->Advance(1.0 / 60.0);
    const std::vector<std::string> answered = Answered();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_NE(answered[0].find("HTTP is unavailable"), std::string::npos) << answered[0];
    EXPECT_EQ(log.CountContaining("libheelwell-absent-curl", engine::LogLevel::Error), 1);
  }
  // Asked and never handed over: the client goes without loading anything or calling back.
  {
    CurlHttpClient client(queue, CurlHttpClient::Delivery::Lockstep, clock, {},
                          "libheelwell-other-absent-curl.so.4");
    Ask(client, "/fast");
  }
  EXPECT_TRUE(Answered().empty());
  EXPECT_EQ(log.CountContaining("libheelwell-other-absent-curl", engine::LogLevel::Error), 0);
  EXPECT_EQ(server.RequestCount(), 0);
}

// A request to a server that listens but has not yet loaded its HTTP library waits at the port:
// the frame that hands it over still gets the answer once the server serves.
TEST_F(LockstepHttpTest, ARequestToAServerNotYetServingIsAnsweredOnceItServes) {
  LoopbackServer later;
  later.ServeText("/later", "answered later");
  ASSERT_TRUE(later.Listen());
  CurlHttpClient client(queue, CurlHttpClient::Delivery::Lockstep, clock);
  HttpOptions options;
  options.maxBodyBytes = 1024;
  client.Get(later.Url("/later"), options, [this](HttpResult result) {
    answers.push_back(result.ok ? result.body : result.error);
  });
  later.Serve();
  clock->Advance(1.0 / 60.0);
  EXPECT_EQ(Answered(), std::vector<std::string>{"answered later"});
  EXPECT_EQ(later.RequestCount("/later"), 1);
}

TEST_F(LockstepHttpTest, ACancelledRequestNeverHoldsUpTheFrameNorCallsBack) {
  CurlHttpClient client(queue, CurlHttpClient::Delivery::Lockstep, clock);
  HttpOptions options;
  options.maxBodyBytes = 1024;
  const HttpRequestId id =
      client.Get(server.Url("/slow"), options, [&](HttpResult) { answers.push_back("slow"); });
  Ask(client, "/fast");
  client.Cancel(id);
  clock->Advance(1.0 / 60.0);
  EXPECT_EQ(Answered(), std::vector<std::string>{"fast answer"});
}

}  // namespace
}  // namespace heelwell::services
