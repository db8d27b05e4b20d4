/*
 * Posts closures from a worker thread and steps a test world to see when, where and in what order
 * they run, then checks the seeded random generator.
 */
#include "engine/core/main_thread_queue.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

TEST(MainThreadQueueTest, ClosuresPostedFromWorkersRunAtTheStartOfTheNextFrameInOrder) {
  heelwell::testing::TestWorld tw;
  std::vector<int> ran;
  std::thread::id ranOn;
  std::thread worker([&] {
    // i is captured by value, since each closure runs long after its loop turn.
    for (int i = 0; i < 3; ++i)
      tw.world().mainThread().Post([&, i] {
        ran.push_back(i);
        ranOn = std::this_thread::get_id();
      });
  });
  // Joining first means all three posts are complete before the frame.
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs on the posting thread";
  // The probe's Start (step 3) sees the closures already run (step 1).
  size_t seenAtStart = 99;
  auto* p = tw.world().CreateGameObject("P")->AddComponent<heelwell::testing::Probe>();
  p->onStart = [&](heelwell::testing::Probe&) { seenAtStart = ran.size(); };
  tw.Step();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(seenAtStart, 3u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RandomTest, SameSeedSameSequenceAndRangesStayInBounds) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.Range(0, 6);
    EXPECT_EQ(x, b.Range(0, 6));
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 6);
    differs |= x != c.Range(0, 6);
    float f = a.Range(-1.0f, 1.0f);
    // b and c draw too, keeping all three sequences in step.
    b.Range(-1.0f, 1.0f);
    c.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its minimum";
}

}  // namespace
}  // namespace heelwell::engine
