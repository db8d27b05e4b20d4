// Analytics events land in analytics.jsonl as one well-formed JSON object per line.
#include "services/analytics/json_lines_analytics.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <thread>

#include "engine/util/log.hpp"

namespace heelwell::services {
namespace {

namespace fs = std::filesystem;

// Gives a test its own randomly named folder path under the system temp directory. SetUp computes
// the path without creating the folder, so an event logged without CheckAndFixDependencies has to
// create it first.
class JsonLinesAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("heelwell_analytics_" + std::to_string(std::random_device{}()));
  }
  // remove_all reports zero removed entries for a missing path, so a test that wrote nothing still
  // tears down without an error.
  void TearDown() override { fs::remove_all(dir); }

  // Opens the file afresh on each call, so it sees what has reached the disk and not a service's
  // buffer. A missing file gives an empty list, and the newline that ends the last event adds no
  // extra entry.
  std::vector<std::string> Lines() const {
    std::ifstream in(dir / JsonLinesAnalytics::kFileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A constant time lets a test compare a complete line as text.
  static JsonLinesAnalytics::Clock FixedClock() {
    return [] { return std::string("2024-05-01T12:00:00.000Z"); };
  }

  fs::path dir;
};

TEST_F(JsonLinesAnalyticsTest, EventsAreAppendedAcrossRunsInFieldOrder) {
  {
    JsonLinesAnalytics analytics(dir, "com.example.heelwell", FixedClock());
    analytics.LogEvent("LevelProgression", "LevelStarted", "Level0");
    analytics.LogEvent("LevelProgression", "LevelCompleted", "Level0");
    // Flushed per event: readable before the service goes away.
    EXPECT_EQ(Lines().size(), 2u);
  }
  {
    // A second service on the same folder stands for the next run. If it truncated the file on
    // opening, one line would remain instead of three.
    JsonLinesAnalytics analytics(dir, "com.example.heelwell", FixedClock());
    analytics.LogEvent("LevelProgression", "LevelFailed", "Level9");
  }
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  // Compared as raw text because parsing into nlohmann::json sorts the keys and would hide a wrong
  // field order.
  EXPECT_EQ(
      lines[0],
      R"({"time":"2024-05-01T12:00:00.000Z","event":"LevelProgression","parameter":"LevelStarted","value":"Level0"})");
  auto last = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(last["parameter"], "LevelFailed");
  EXPECT_EQ(last["value"], "Level9");
}

TEST_F(JsonLinesAnalyticsTest, TextsAreEscapedSoEachEventStaysOneLine) {
  struct Case {
    std::string value;
    std::string readBack;
  };
  // The explicit length 8 counts n, u, l, NUL, a, n, d and 0x01; without it the string would end
  // at the NUL. The last case would close its object and start a second line if quotes and
  // newlines were written unescaped.
  const std::vector<Case> cases = {
      {"say \"hi\"", "say \"hi\""},
      {"two\nlines\r\n", "two\nlines\r\n"},
      {"back\\slash", "back\\slash"},
      {std::string("nul\0and\x01", 8), std::string("nul\0and\x01", 8)},
      {"\xC3\xBC ok", "\xC3\xBC ok"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},  // not UTF-8: replaced, never thrown
      {"\"}\n{\"event\":\"Forged\"", "\"}\n{\"event\":\"Forged\""},
  };
  JsonLinesAnalytics analytics(dir, "com.example.heelwell", FixedClock());
  for (const Case& c : cases) analytics.LogEvent("Name\"", c.value, c.value);
  std::vector<std::string> lines = Lines();
  // A raw newline from any case would add lines here, so the count is checked before lines are
  // paired with cases by index.
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    auto event = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(event["event"], "Name\"");
    EXPECT_EQ(event["parameter"].get<std::string>(), cases[i].readBack) << "case " << i;
    EXPECT_EQ(event["value"].get<std::string>(), cases[i].readBack) << "case " << i;
  }
}

// Four threads log 200 events each, which gives the 800 lines expected below. A value is 300
// copies of one letter, so a line mixed from two writes would fail to parse or have the wrong
// length.
TEST_F(JsonLinesAnalyticsTest, EventsFromManyThreadsNeverInterleave) {
  JsonLinesAnalytics analytics(dir, "com.example.heelwell");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The loop counter is captured by value because it changes while the thread runs; the service
    // is captured by reference and outlives the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        analytics.LogEvent("E", engine::Str("T", t), std::string(300, 'a' + t));
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    auto event = nlohmann::json::parse(line);
    EXPECT_EQ(event["value"].get<std::string>().size(), 300u);
  }
}

// No clock is passed, so this covers the built-in one. Its value changes from run to run, so just
// the shape is checked, and regex_match must cover the whole text: an offset such as +00:00 in
// place of Z would fail.
TEST_F(JsonLinesAnalyticsTest, TimeIsUtcWithMilliseconds) {
  JsonLinesAnalytics analytics(dir, "com.example.heelwell");
  analytics.LogEvent("E", "p", "v");
  auto event = nlohmann::json::parse(Lines().at(0));
  EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")))
      << event["time"];
}

// Waits for a continuation that arrives on another thread.
struct ContinuationProbe {
  // Guards status and thread, which the worker writes while the test waits.
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<DependencyStatus> status;
  std::thread::id thread;

  // The continuation keeps a pointer to this probe, so the probe must outlive it. Notifying under
  // the lock stops Wait from returning before notify_all is done with the condition variable.
  AnalyticsService::Continuation Callback() {
    return [this](DependencyStatus s) {
      std::lock_guard lock(mutex);
      status = s;
      thread = std::this_thread::get_id();
      arrived.notify_all();
    };
  }
  // The predicate covers a continuation that ran before the wait began, as well as spurious
  // wake-ups. Returns false if nothing arrives within 10 seconds.
  bool Wait() {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10), [this] { return status.has_value(); });
  }
};

TEST_F(JsonLinesAnalyticsTest, CheckCreatesTheFolderAndContinuesOnAWorkerThread) {
  // Neither dir nor nested exists yet, so the check has to create the parent folder too.
  JsonLinesAnalytics analytics(dir / "nested", "com.example.heelwell");
  ContinuationProbe probe;
  analytics.CheckAndFixDependencies(probe.Callback());
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(*probe.status, DependencyStatus::Available);
  EXPECT_NE(probe.thread, std::this_thread::get_id());
  EXPECT_TRUE(fs::is_directory(dir / "nested"));
  EXPECT_EQ(analytics.DefaultApp().applicationIdentifier, "com.example.heelwell");
}

TEST_F(JsonLinesAnalyticsTest, UnusableFolderReportsAStatusAndEventsDoNotCrash) {
  fs::create_directories(dir);
  // A regular file in the middle of the path makes the data folder impossible to create.
  std::ofstream(dir / "occupied") << "a file where the folder should be";
  engine::LogCapture log;
  JsonLinesAnalytics analytics(dir / "occupied" / "data", "com.example.heelwell");
  ContinuationProbe probe;
  analytics.CheckAndFixDependencies(probe.Callback());
  ASSERT_TRUE(probe.Wait());
  EXPECT_NE(*probe.status, DependencyStatus::Available);
  analytics.LogEvent("E", "p", "v");
  analytics.LogEvent("E", "p", "v");
  EXPECT_EQ(log.CountContaining("analytics: cannot open", engine::LogLevel::Error), 1)
      << "logged once, not per event";
}

TEST(JsonLinesAnalyticsLifeTest, DestructionWaitsForARunningCheck) {
  auto dir = fs::temp_directory_path() /
             ("heelwell_analytics_life_" + std::to_string(std::random_device{}()));
  std::atomic<bool> finished{false};
  {
    JsonLinesAnalytics analytics(dir, "com.example.heelwell");
    analytics.CheckAndFixDependencies([&](DependencyStatus) {
      // The pause keeps the check running while the scope ends; a destructor that did not wait
      // would reach the expectation with finished still false.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace heelwell::services
