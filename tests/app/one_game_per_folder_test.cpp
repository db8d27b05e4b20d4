// Two copies of the game on one data folder, as a player who starts it twice, or an autoplay
// started beside a window, makes them: real processes started together and up to 300 ms apart,
// on an empty folder and on one with progress. One plays; the other, when it starts while the
// first runs, says so in one line and leaves the folder alone. Every coin a copy reports as earned
// is in the store afterwards, and the store is sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/launch.hpp"
#include "engine/store/folder_lock.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "game/state/settings_keys.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ReadWholeFile;
using testing::ScratchDir;

constexpr int kCoinsForALevel = 50;
constexpr char kTurnedAway[] = "heelwell: another copy of the game";

// `heelwell <args> --data-dir <folder>` in a process of its own, headless, with everything it
// writes in one file.
class GameProcess {
 public:
  GameProcess(const fs::path& folder, std::vector<std::string> args, const fs::path& output)
      : output_(output) {
    args.insert(args.begin(), HEELWELL_BINARY);
    args.push_back("--data-dir");
    args.push_back(folder.string());
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(HEELWELL_BINARY, argv.data());
    _exit(127);
  }
  ~GameProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code once it has ended by itself; -1 when it was killed or took over two minutes.
  int Wait() {
    const auto end = Clock::now() + std::chrono::minutes(2);
    int status = 0;
    while (Clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
  }
  std::string Output() const { return ReadWholeFile(output_); }

 private:
  fs::path output_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

int StoredCoins(const fs::path& folder) {
  engine::LogCapture quiet;
  return engine::SqliteStore::Open(folder / "settings.db")->GetInt(game::keys::kTotalCoins);
}

std::string IntegrityCheck(const fs::path& store) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return verdict;
}

// The coins a copy's output says it earned: one level's pay for each level it completed.
int CoinsReported(const std::string& output) {
  int coins = 0;
  for (size_t at = 0; (at = output.find(" completed in ", at)) != std::string::npos; ++at)
    coins += kCoinsForALevel;
  return coins;
}

// A copy either played (exit 0) or was turned away (its own exit code, one line naming why).
void ExpectPlayedOrTurnedAway(int exitCode, const std::string& output) {
  if (exitCode == 0) {
    EXPECT_NE(output.find("level 0 completed"), std::string::npos) << output;
    EXPECT_EQ(output.find(kTurnedAway), std::string::npos) << output;
    return;
  }
  EXPECT_EQ(exitCode, kExitFolderInUse) << output;
  EXPECT_EQ(output.rfind(kTurnedAway, 0), 0u) << output;
  EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
}

TEST(OneGamePerFolderTest, TwoCopiesStartedTogetherOrApartLoseNoCoin) {
  const int kApartMs[] = {0, 0, 10, 50, 100, 200, 300};
  for (const bool withProgress : {false, true}) {
    for (const int apart : kApartMs) {
      SCOPED_TRACE(engine::Str(withProgress ? "a folder with progress" : "an empty folder", ", ",
                               apart, " ms apart"));
      ScratchDir dir("heelwell-two-copies");
      const fs::path folder = dir.path() / "data";
      int coinsBefore = 0;
      if (withProgress) {
        GameProcess earlier(folder, {"--autoplay", "--level", "0"}, dir.path() / "earlier.txt");
        ASSERT_EQ(earlier.Wait(), 0) << earlier.Output();
        coinsBefore = StoredCoins(folder);
        ASSERT_EQ(coinsBefore, kCoinsForALevel);
      }
      GameProcess first(folder, {"--autoplay", "--level", "0"}, dir.path() / "first.txt");
      std::this_thread::sleep_for(std::chrono::milliseconds(apart));
      GameProcess second(folder, {"--autoplay", "--level", "0"}, dir.path() / "second.txt");
      const int firstExit = first.Wait();
      const int secondExit = second.Wait();
      const std::string firstOut = first.Output(), secondOut = second.Output();
      ExpectPlayedOrTurnedAway(firstExit, firstOut);
      ExpectPlayedOrTurnedAway(secondExit, secondOut);
      EXPECT_TRUE(firstExit == 0 || secondExit == 0) << firstOut << secondOut;

      EXPECT_EQ(IntegrityCheck(folder / "settings.db"), "ok");
      EXPECT_EQ(StoredCoins(folder),
                coinsBefore + CoinsReported(firstOut) + CoinsReported(secondOut))
          << firstOut << secondOut;
    }
  }
}

// Names, sizes and change times of everything in a folder.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    files[entry.path().lexically_relative(folder).string()] = {size, entry.last_write_time()};
  }
  return files;
}

TEST(OneGamePerFolderTest, ACopyTurnedAwayTouchesNothingInTheFolder) {
  ScratchDir dir("heelwell-turned-away");
  const fs::path folder = dir.path() / "data";
  {
    GameProcess earlier(folder, {"--autoplay", "--level", "0"}, dir.path() / "earlier.txt");
    ASSERT_EQ(earlier.Wait(), 0) << earlier.Output();
  }
  // The test holds the folder as a running game would.
  engine::FolderLock::Attempt held = engine::FolderLock::Take(folder);
  ASSERT_EQ(held.outcome, engine::FolderLock::Outcome::kHeld);
  const auto before = Snapshot(folder);

  const std::vector<std::vector<std::string>> kRuns = {
      {"--autoplay", "--level", "0"},
      {"--headless", "--frames", "5"},
      {"--frames", "5"},  // a window asked for, with no display to show the box in
  };
  for (const auto& args : kRuns) {
    SCOPED_TRACE(args.front() + " " + args.back());
    GameProcess copy(folder, args, dir.path() / "copy.txt");
    const int exitCode = copy.Wait();
    EXPECT_EQ(exitCode, kExitFolderInUse) << copy.Output();
    ExpectPlayedOrTurnedAway(exitCode, copy.Output());
    EXPECT_NE(copy.Output().find(std::to_string(getpid())), std::string::npos)
        << "names the holder: " << copy.Output();
  }
  EXPECT_EQ(Snapshot(folder), before);

  held.lock.reset();
  GameProcess after(folder, {"--autoplay", "--level", "0"}, dir.path() / "after.txt");
  EXPECT_EQ(after.Wait(), 0) << after.Output();
  EXPECT_EQ(StoredCoins(folder), 2 * kCoinsForALevel);
}

TEST(OneGamePerFolderTest, AGameKilledWhileItHoldsTheFolderLocksNobodyOut) {
  ScratchDir dir("heelwell-killed-holder");
  const fs::path folder = dir.path() / "data";
  GameProcess holder(folder, {"--headless", "--frames", "100000000"}, dir.path() / "holder.txt");
  // The holder writes its number into the lock file once it holds the folder.
  const fs::path lockFile = folder / engine::FolderLock::kFileName;
  const std::string holderLine = std::to_string(holder.pid()) + "\n";
  const auto end = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < end && (!fs::exists(lockFile) || ReadWholeFile(lockFile) != holderLine))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(ReadWholeFile(lockFile), holderLine) << holder.Output();
  {
    GameProcess refused(folder, {"--autoplay", "--level", "0"}, dir.path() / "refused.txt");
    EXPECT_EQ(refused.Wait(), kExitFolderInUse) << refused.Output();
  }
  holder.Kill();

  GameProcess next(folder, {"--autoplay", "--level", "0"}, dir.path() / "next.txt");
  EXPECT_EQ(next.Wait(), 0) << next.Output();
  EXPECT_EQ(StoredCoins(folder), kCoinsForALevel);
  EXPECT_EQ(IntegrityCheck(folder / "settings.db"), "ok");
}

}  // namespace
}  // namespace heelwell::app
