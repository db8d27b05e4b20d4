// The monkey over many seeds: random but valid input in a level (taps, drags, buttons, Escape,
// pause, time-outs, focus and the window coming and going, with the ad network in one of its
// moods), then the autoplay must finish a level. A seed it cannot finish is a soft-lock: the test
// prints the seed and keeps the run's recording. HEELWELL_MONKEY_SEEDS (seeds per shard) and
// HEELWELL_MONKEY_FIRST (the first seed) let tools/monkey run many more, and
// HEELWELL_MONKEY_LEVEL keeps every run to one level.
#include "app/monkey.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/util/log.hpp"
#include "support/run_heelwell.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 12;
constexpr uint64_t kSeedsPerShard = 20;

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Where the recordings of soft-locks are kept.
fs::path KeptDir() {
  const char* dir = std::getenv("HEELWELL_MONKEY_KEEP");
  return dir && *dir ? fs::path(dir) : fs::temp_directory_path() / "heelwell-monkey";
}

MonkeyRun PlaySeed(uint64_t seed, const fs::path& recording = {}) {
  testing::ScratchDir data("heelwell-monkey-data");
  MonkeyOptions options;
  options.seed = seed;
  options.dataDir = data.path();
  options.recording = recording;
  if (const char* level = std::getenv("HEELWELL_MONKEY_LEVEL"); level && *level)
    options.level = std::atoi(level);
  return RunMonkey(options);
}

// Runs `seed`; on a soft-lock runs it again recorded (it is a function of its seed) and says so.
MonkeyRun ExpectFinishes(uint64_t seed) {
  const MonkeyRun run = PlaySeed(seed);
  EXPECT_TRUE(run.error.empty()) << "seed " << seed << ": " << run.error;
  if (run.finished || !run.error.empty()) return run;
  fs::create_directories(KeptDir());
  const fs::path recording = KeptDir() / engine::Str("monkey-seed-", seed, ".session");
  PlaySeed(seed, recording);
  ADD_FAILURE() << "soft-lock: seed " << seed << " (level " << run.level << ", ads '" << run.ads
                << "', " << run.coins << " coins) after: " << run.trace
                << "\n  stuck at: " << run.stuck << "\n  recording kept: " << recording.string()
                << "\n  see it with: heelwell --replay " << recording.string();
  return run;
}

// How many runs went through each of what MonkeyRun::seen names.
std::string Tally(const std::map<std::string, int>& seen) {
  std::string line;
  for (const auto& [what, runs] : seen)
    line += engine::Str(line.empty() ? "" : ", ", what, " ", runs);
  return line;
}

class MonkeyShard : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyShard, EverySeedLeavesALevelTheAutoplayCanFinish) {
  const uint64_t seeds = FromEnvironment("HEELWELL_MONKEY_SEEDS", kSeedsPerShard);
  const uint64_t first =
      FromEnvironment("HEELWELL_MONKEY_FIRST", 1) + static_cast<uint64_t>(GetParam()) * seeds;
  std::map<std::string, int> seen;
  for (uint64_t seed = first; seed < first + seeds; ++seed)
    for (const std::string& what : ExpectFinishes(seed).seen) ++seen[what];
  std::printf("monkey: seeds %llu to %llu; runs that met: %s\n",
              static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(first + seeds - 1), Tally(seen).c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyShard, ::testing::Range(0, kShards));

// The seeds that found soft-locks, kept: each was stuck for good before its mend. In each an
// interstitial on screen was taken off mid-countdown, with no close, by a load asked for
// meanwhile, and its "Loading ad..." box stayed over the paused level for good: in 24, 57 and 66
// the pause's own request for an ad (Escape while the ad was up); in 2220 a retry of an earlier
// failed load coming due.
TEST(Monkey, TheSoftLocksItFoundNowFinish) {
  for (const uint64_t seed : {24, 57, 66, 2220}) EXPECT_TRUE(ExpectFinishes(seed).finished) << seed;
}

TEST(Monkey, TheRunsMeetEveryPanelAndEveryOutcomeOfAnAd) {
  // Else the seeds would pass for want of trying: every state a soft-lock was seen in is met.
  std::map<std::string, int> seen;
  for (uint64_t seed = 1; seed <= 40; ++seed)
    for (const std::string& what : PlaySeed(seed).seen) ++seen[what];
  for (const char* what :
       {"paused", "time-out", "out of cash", "ad", "rewarded ad", "no ad", "menu"})
    EXPECT_GT(seen[what], 0) << what << " never met; met: " << Tally(seen);
}

TEST(Monkey, ARecordedRunReplays) {
  // What a soft-lock keeps: the recording of the run, which the replay plays back as it was.
  testing::ScratchDir dir;
  const fs::path recording = dir.path() / "monkey.session";
  EXPECT_TRUE(PlaySeed(24, recording).finished);
  const testing::HeelwellRun replay =
      testing::RunHeelwell("--replay \"" + recording.string() + "\"", dir.path());
  EXPECT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_NE(replay.output.find("checksums match"), std::string::npos) << replay.output;
}

TEST(Monkey, ARunIsAFunctionOfItsSeed) {
  const MonkeyRun a = PlaySeed(7), b = PlaySeed(7), c = PlaySeed(8);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.ads, b.ads);
  EXPECT_EQ(a.finished, b.finished);
  EXPECT_NE(a.trace, c.trace);
}

}  // namespace
}  // namespace heelwell::app
