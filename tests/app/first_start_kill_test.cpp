// The very first start of the game killed with SIGKILL at 240 moments spread over its first 60 ms
// (where it makes the data folder and the settings store), each in a fresh data folder. Whatever
// the moment, the next start must be a normal one: it plays a level and the coins it earned are
// in the store afterwards. The moment of each kill is the thing varied; the verdict holds for all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 240;
constexpr auto kWindow = std::chrono::milliseconds(60);
constexpr int kParallelStarts = 6;
constexpr int kCoinsForALevel = 50;

// `heelwell --autoplay --level 0` in `dataDir`: plays the first level and ends. Its standard
// error goes to `errors`.
pid_t StartGame(const fs::path& dataDir, const fs::path& errors) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_WRONLY);
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  if (err >= 0) dup2(err, STDERR_FILENO);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  execl(HEELWELL_BINARY, HEELWELL_BINARY, "--autoplay", "--headless", "--level", "0", "--data-dir",
        dataDir.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a kill left of the store, for the summary line.
const char* StoreState(const fs::path& dataDir) {
  const fs::path store = dataDir / "settings.db";
  std::error_code ec;
  if (!fs::exists(dataDir, ec)) return "no data folder";
  if (fs::exists(store.string() + ".new", ec) || fs::exists(store.string() + "-journal", ec))
    return "store being made";
  if (!fs::exists(store, ec)) return "no store";
  return "store made";
}

class FirstStartKillTest : public ::testing::Test {
 protected:
  FirstStartKillTest() {
    root_ = fs::temp_directory_path() / engine::Str("heelwell-first-start-", getpid());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~FirstStartKillTest() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path DataDir(int kill) const { return root_ / engine::Str("kill-", kill) / "data"; }
  fs::path Errors(int kill, const char* which) const {
    return root_ / engine::Str("kill-", kill) / engine::Str(which, ".err");
  }
  fs::path root_;
};

TEST_F(FirstStartKillTest, KilledAnywhereInItsFirst60MsTheNextStartSaves) {
  std::map<std::string, int> states;
  for (int kill = 0; kill < kKills; ++kill) {
    fs::create_directories(DataDir(kill).parent_path());
    const auto moment = kWindow * kill / kKills;
    const auto started = Clock::now();
    const pid_t child = StartGame(DataDir(kill), Errors(kill, "killed"));
    ASSERT_GT(child, 0);
    std::this_thread::sleep_until(started + moment);
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ++states[StoreState(DataDir(kill))];
  }
  std::string summary;
  for (const auto& [state, count] : states) summary += engine::Str(" ", state, ": ", count, ";");
  std::printf("%d kills over %lld ms;%s\n", kKills, static_cast<long long>(kWindow.count()),
              summary.c_str());

  // The normal starts, a few at a time: each plays the first level and must keep its coins.
  for (int first = 0; first < kKills; first += kParallelStarts) {
    std::vector<std::pair<int, pid_t>> running;
    for (int kill = first; kill < std::min(kKills, first + kParallelStarts); ++kill)
      running.emplace_back(kill, StartGame(DataDir(kill), Errors(kill, "next")));
    for (const auto& [kill, pid] : running) {
      SCOPED_TRACE(engine::Str("killed after ", kWindow.count() * 1000 * kill / kKills, " us"));
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      const std::string errors = ReadText(Errors(kill, "next"));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
      EXPECT_EQ(errors.find("Settings store"), std::string::npos) << errors;

      engine::LogCapture log;
      auto store = engine::SqliteStore::Open(DataDir(kill) / "settings.db");
      EXPECT_TRUE(store->persistent());
      EXPECT_EQ(store->GetInt(game::keys::kTotalCoins), kCoinsForALevel);
      EXPECT_EQ(log.CountContaining("Settings store", engine::LogLevel::Warning), 0);
    }
  }
}

}  // namespace
}  // namespace heelwell::app
