// The game end to end: made as `heelwell --autoplay` makes it (headless, the real settings store,
// analytics file, simulated ad network and consent facility), played from the splash through the
// levels with the pointer alone; then what the run left behind, as a player's run would.
#include "app/autoplay.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/store/sqlite_store.hpp"
#include "support/curriculum.hpp"
#include "support/player_hands.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// A data folder of its own for each run, removed afterwards.
class FreshDataDir {
 public:
  FreshDataDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("heelwell-autoplay-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~FreshDataDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct PlayedRun {
  AutoplayReport report;
  std::string output;
};

PlayedRun Play(const fs::path& dataDir, std::optional<int> level, const std::string& consent = "",
               float margin = 30) {
  AppOptions options;
  options.dataDir = dataDir;
  options.level = level;
  options.consentRegion = consent;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  EXPECT_NE(game, nullptr) << error;
  PlayedRun run;
  if (!game) return run;
  AutoplayOptions ao;
  ao.level = level;
  ao.marginSeconds = margin;
  testing::CaughtPlay play = testing::PlayThroughCaught(*game, ao);
  run.report = std::move(play.report);
  run.output = std::move(play.output);
  return run;  // the game goes here, saving its store
}

// The "LevelProgression" events of the analytics file with this parameter, in order.
std::vector<std::string> Logged(const fs::path& dataDir, const std::string& parameter) {
  std::vector<std::string> values;
  std::ifstream in(dataDir / "analytics.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_object() && e.value("event", "") == "LevelProgression" &&
        e.value("parameter", "") == parameter)
      values.push_back(e.value("value", ""));
  }
  return values;
}

TEST(Autoplay, PlaysEveryLevelFromTheSplashAndLeavesAPlayersProgressBehind) {
  FreshDataDir dir;
  const PlayedRun run = Play(dir.path(), std::nullopt);
  const int levels = game::testing::ContentLevelCount();
  ASSERT_EQ(static_cast<int>(run.report.levels.size()), levels) << run.output;
  for (int i = 0; i < levels; ++i) {
    const AutoplayLevel& level = run.report.levels[static_cast<size_t>(i)];
    EXPECT_EQ(level.level, i);
    EXPECT_TRUE(level.completed) << run.output;
    EXPECT_GT(level.gameSeconds, 1.0) << "level " << i << " took no time at all";
    EXPECT_NE(run.output.find("level " + std::to_string(i) + " completed in "), std::string::npos)
        << run.output;
  }
  EXPECT_TRUE(run.report.allCompleted());
  const std::string all = std::to_string(levels);
  EXPECT_NE(run.output.find("autoplay: " + all + "/" + all + " levels completed"),
            std::string::npos)
      << run.output;

  std::unique_ptr<engine::SqliteStore> store =
      engine::SqliteStore::Open(dir.path() / "settings.db");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("UnlockedLevels"), levels - 1);
  EXPECT_EQ(store->GetInt("SelectedLevel"), levels - 1) << "the last level chosen";
  EXPECT_GE(store->GetInt("TotalCoins"), 50 * levels) << "50 coins for each completed level";

  const std::vector<std::string> completed = Logged(dir.path(), "LevelCompleted");
  std::vector<std::string> everyLevel;
  for (int i = 0; i < levels; ++i) everyLevel.push_back(game::testing::LevelName(i));
  EXPECT_EQ(completed, everyLevel);
  EXPECT_EQ(static_cast<int>(Logged(dir.path(), "LevelStarted").size()), levels);
  EXPECT_TRUE(Logged(dir.path(), "LevelFailed").empty());
}

TEST(Autoplay, OneLevelOnItsOwnAnsweringTheConsentFormOnTheWay) {
  FreshDataDir dir;
  const PlayedRun run = Play(dir.path(), 3, "eea");
  ASSERT_EQ(run.report.levels.size(), 1u) << run.output;
  EXPECT_TRUE(run.report.allCompleted()) << run.output;
  EXPECT_NE(run.output.find("autoplay: 1/1 levels completed"), std::string::npos) << run.output;
  EXPECT_EQ(Logged(dir.path(), "LevelCompleted"), (std::vector<std::string>{"Level3"}));
  std::ifstream consent(dir.path() / "consent.json");
  const nlohmann::json state = nlohmann::json::parse(consent, nullptr, false);
  ASSERT_TRUE(state.is_object()) << "the consent answer is kept in the data folder";
  EXPECT_EQ(state.value("status", ""), "Obtained") << "the form was answered: " << state.dump();
}

// The consent form may come up at any frame of the splash and the menu, also between the press
// and the release of one of the autoplay's taps, which it then takes. Whatever the moment, the
// autoplay notices that its tap did nothing, answers the form and taps again.
TEST(Autoplay, TheConsentFormComingUpAtAnyMomentNeverLosesATap) {
  int formsAnswered = 0;
  // Each answer takes two round trips (the information, then the form), so steps of half a frame
  // bring the form up at every frame from the splash's tap to the level button's.
  for (int ms = 0; ms <= 1100; ms += 8) {
    FreshDataDir dir;
    AppOptions options;
    options.dataDir = dir.path();
    options.level = 3;
    options.consentRegion = "eea";
    options.consentLatency = std::chrono::milliseconds(ms);
    std::string error;
    std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
    ASSERT_NE(game, nullptr) << error;
    AutoplayOptions ao;
    ao.level = 3;
    ao.marginSeconds = -1000;  // the run only has to reach the level: it stops there
    const auto [report, output] = testing::PlayThroughCaught(*game, ao);
    ASSERT_EQ(report.levels.size(), 1u) << "consent latency " << ms << " ms: " << output;
    EXPECT_EQ(output.find("could not be chosen"), std::string::npos)
        << "consent latency " << ms << " ms: " << output;
    EXPECT_EQ(output.find("did not lead to the menu"), std::string::npos)
        << "consent latency " << ms << " ms: " << output;
    game.reset();
    std::ifstream consent(dir.path() / "consent.json");
    const nlohmann::json state = nlohmann::json::parse(consent, nullptr, false);
    if (state.is_object() && state.value("status", "") == "Obtained") ++formsAnswered;
  }
  // The latest forms come up once the level has begun, after the run's end.
  EXPECT_GT(formsAnswered, 100) << "most runs met the form on the way and answered it";
}

TEST(Autoplay, ALevelNotDoneInItsTimeCountsAsFailedAndTheRunStops) {
  FreshDataDir dir;
  // No margin beyond a 60 s level's own time would still do; this bound leaves one second.
  const PlayedRun run = Play(dir.path(), std::nullopt, "", -59);
  ASSERT_EQ(run.report.levels.size(), 1u) << run.output;
  EXPECT_FALSE(run.report.levels[0].completed);
  EXPECT_FALSE(run.report.allCompleted());
  EXPECT_NE(run.output.find("level 0 failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("autoplay: 0/" + std::to_string(game::testing::ContentLevelCount()) +
                            " levels completed"),
            std::string::npos)
      << run.output;
}

// The command as CI runs it: every scene and template loads and passes the content checks.
TEST(CheckContent, AllOfTheGamesContentPasses) {
  std::FILE* pipe =
      popen((std::string("\"") + HEELWELL_BINARY + "\" --check-content 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("content check: all content is fine"), std::string::npos) << output;
}

}  // namespace
}  // namespace heelwell::app
