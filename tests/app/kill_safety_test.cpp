// A game killed at any moment keeps its store: the autoplay runs in a child process and is killed
// with SIGKILL at seeded random moments; after every kill the store opens as it is (nothing moved
// aside), and the coins and unlocked levels are never behind what the completed levels had
// committed before the kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/state/settings_keys.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 20;
constexpr int kCoinsPerLevel = 50;
constexpr std::mt19937::result_type kSeed = 20240613;

// The autoplay of every level in a child process, its standard output read through a pipe.
class AutoplayChild {
 public:
  explicit AutoplayChild(const fs::path& dataDir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const std::string dir = dataDir.string();
      execl(HEELWELL_BINARY, HEELWELL_BINARY, "--autoplay", "--headless", "--data-dir", dir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~AutoplayChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  AutoplayChild(const AutoplayChild&) = delete;
  AutoplayChild& operator=(const AutoplayChild&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  // Waits up to `limit` for the child to end by itself; true with its exit status if it did.
  bool WaitExit(Clock::duration limit, int* status) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      Drain();
      if (waitpid(pid_, status, WNOHANG) == pid_) {
        reaped_ = true;
        Drain();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Kills the child after `delay` (or when it ends first); true when the kill was what ended it.
  bool KillAfter(Clock::duration delay) {
    int status = 0;
    if (WaitExit(delay, &status)) return false;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    reaped_ = true;
    Drain();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // The levels the child reported completed: the report comes after the frame that paid for the
  // level and unlocked the next one, and so after that frame's commit.
  std::vector<int> CompletedLevels() const {
    std::vector<int> levels;
    size_t at = 0;
    while ((at = output_.find("level ", at)) != std::string::npos) {
      const size_t lineEnd = output_.find('\n', at);
      if (lineEnd == std::string::npos) break;  // a line cut by the kill says nothing
      const std::string line = output_.substr(at, lineEnd - at);
      int level = -1;
      char word[16] = {};
      if (std::sscanf(line.c_str(), "level %d %15s", &level, word) == 2 &&
          std::string(word) == "completed")
        levels.push_back(level);
      at = lineEnd;
    }
    return levels;
  }
  const std::string& output() const { return output_; }

 private:
  void Drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_, buffer, sizeof buffer)) > 0)
      output_.append(buffer, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

struct Progress {
  int coins = 0;
  int unlocked = 0;
};

// Reopens the store as the next start of the game would; it must open as it is.
Progress ReadStore(const fs::path& dataDir) {
  engine::LogCapture log;
  auto store = engine::SqliteStore::Open(dataDir / "settings.db");
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(log.CountContaining("Settings store", engine::LogLevel::Warning), 0);
  for (const auto& entry : fs::directory_iterator(dataDir))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
        << entry.path();
  return {store->GetInt(keys::kTotalCoins), store->GetInt(keys::kUnlockedLevels)};
}

class KillSafetyTest : public ::testing::Test {
 protected:
  KillSafetyTest() {
    dataDir_ = fs::temp_directory_path() / engine::Str("heelwell-kill-", getpid());
    fs::remove_all(dataDir_);
    fs::create_directories(dataDir_);
  }
  ~KillSafetyTest() override {
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
  fs::path dataDir_;
};

TEST_F(KillSafetyTest, KilledAtRandomMomentsTheStoreOpensAndProgressNeverGoesBack) {
  // A whole run first: every level completes, and it shows how long a run takes here.
  const int levelCount = game::ReadLevelCount(heelwell::testing::TestContentDir()).count;
  const int lastLevel = levelCount - 1;
  const auto started = Clock::now();
  Clock::duration runTime;
  {
    AutoplayChild child(dataDir_);
    ASSERT_TRUE(child.started());
    int status = 0;
    ASSERT_TRUE(child.WaitExit(std::chrono::minutes(5), &status)) << child.output();
    runTime = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.output();
    ASSERT_EQ(child.CompletedLevels().size(), static_cast<size_t>(levelCount)) << child.output();
  }
  Progress before = ReadStore(dataDir_);
  EXPECT_EQ(before.coins, kCoinsPerLevel * levelCount);
  EXPECT_EQ(before.unlocked, lastLevel);

  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int64_t> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  int killedWithLevelsDone = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const std::chrono::microseconds delay(moment(random));
    SCOPED_TRACE(engine::Str("kill ", kill, " after ", delay.count() / 1000, " ms"));
    AutoplayChild child(dataDir_);
    ASSERT_TRUE(child.started());
    child.KillAfter(delay);  // a run that ended first is checked all the same

    const std::vector<int> completed = child.CompletedLevels();
    if (!completed.empty()) ++killedWithLevelsDone;
    const Progress after = ReadStore(dataDir_);
    EXPECT_GE(after.coins, before.coins + kCoinsPerLevel * static_cast<int>(completed.size()))
        << child.output();
    EXPECT_GE(after.unlocked, before.unlocked) << child.output();
    for (int level : completed) EXPECT_GE(after.unlocked, std::min(level + 1, lastLevel));
    before = after;
  }
  // The moments spread over whole runs, so some kills come after levels were done.
  EXPECT_GT(killedWithLevelsDone, 0);
}

}  // namespace
}  // namespace heelwell::app
