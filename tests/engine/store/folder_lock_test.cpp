// The data folder's lock: one holder at a time, gone with its holder however the holder ends, not
// kept alive by a program the holder started, and never blocked by the file a dead holder left.
#include "engine/store/folder_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using Outcome = FolderLock::Outcome;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// A child process that takes the lock of `folder`, says so through a pipe and then waits to be
// killed (or runs `program` with the lock's descriptor still open, when given).
class Holder {
 public:
  explicit Holder(const fs::path& folder, const char* program = nullptr) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      FolderLock::Attempt held = FolderLock::Take(folder);
      const char verdict = held.outcome == Outcome::kHeld ? 'y' : 'n';
      [[maybe_unused]] const ssize_t said = write(ready[1], &verdict, 1);
      if (program) execl(program, program, "30", static_cast<char*>(nullptr));
      pause();
      _exit(0);
    }
    close(ready[1]);
    char verdict = 0;
    held_ = read(ready[0], &verdict, 1) == 1 && verdict == 'y';
    close(ready[0]);
  }
  ~Holder() { Kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(FolderLockTest, OneHolderAtATimeAndTheNextAfterItLets) {
  ScratchDir dir("heelwell-lock");
  FolderLock::Attempt first = FolderLock::Take(dir.path());
  ASSERT_EQ(first.outcome, Outcome::kHeld) << first.detail;
  ASSERT_NE(first.lock, nullptr);

  // A second taker, even in the same process, is turned away and learns who holds the folder.
  FolderLock::Attempt second = FolderLock::Take(dir.path());
  EXPECT_EQ(second.outcome, Outcome::kHeldElsewhere);
  EXPECT_EQ(second.lock, nullptr);
  EXPECT_EQ(second.detail, std::to_string(getpid()));

  first.lock.reset();
  EXPECT_EQ(FolderLock::Take(dir.path()).outcome, Outcome::kHeld);
  // The file stays: removing it could let two copies lock two different files.
  EXPECT_TRUE(fs::exists(dir.path() / FolderLock::kFileName));
}

TEST(FolderLockTest, AHolderKilledWithSigkillLetsTheNextStartIn) {
  ScratchDir dir("heelwell-lock");
  Holder holder(dir.path());
  ASSERT_TRUE(holder.held());
  FolderLock::Attempt refused = FolderLock::Take(dir.path());
  EXPECT_EQ(refused.outcome, Outcome::kHeldElsewhere);
  EXPECT_EQ(refused.detail, std::to_string(holder.pid()));

  holder.Kill();
  FolderLock::Attempt next = FolderLock::Take(dir.path());
  EXPECT_EQ(next.outcome, Outcome::kHeld) << next.detail;
  EXPECT_EQ(ReadWholeFile(dir.path() / FolderLock::kFileName), std::to_string(getpid()) + "\n");
}

TEST(FolderLockTest, AProgramTheHolderStartedDoesNotKeepTheLock) {
  // A browser opened for a link may outlive the game; the folder must not stay locked with it.
  ScratchDir dir("heelwell-lock");
  Holder holder(dir.path(), "/bin/sleep");
  ASSERT_TRUE(holder.held());
  // The holder's process is `sleep` now: the lock's descriptor was closed when it started.
  FolderLock::Attempt taken;
  for (int tries = 0; tries < 1000 && taken.outcome != Outcome::kHeld; ++tries) {
    taken = FolderLock::Take(dir.path());
    if (taken.outcome != Outcome::kHeld) usleep(2000);
  }
  EXPECT_EQ(taken.outcome, Outcome::kHeld) << taken.detail;
}

TEST(FolderLockTest, WhatALockFileHoldsNeverDecidesWhoHoldsTheFolder) {
  const struct {
    const char* what;
    std::string content;
  } kLeftBehind[] = {
      {"the number of a process that is gone", "999999\n"},
      {"the number of this very process", std::to_string(getpid()) + "\n"},
      {"no number at all", "garbage \x01\x02 that is no number"},
      {"nothing", ""},
  };
  for (const auto& left : kLeftBehind) {
    SCOPED_TRACE(left.what);
    ScratchDir dir("heelwell-lock");
    WriteWholeFile(dir.path() / FolderLock::kFileName, left.content);
    FolderLock::Attempt taken = FolderLock::Take(dir.path());
    EXPECT_EQ(taken.outcome, Outcome::kHeld) << taken.detail;
    // The copy turned away while it is held reads only a number, never the file's old bytes.
    FolderLock::Attempt refused = FolderLock::Take(dir.path());
    EXPECT_EQ(refused.detail, std::to_string(getpid()));
  }
}

TEST(FolderLockTest, AFolderThatCannotBeLockedSaysWhy) {
  ScratchDir dir("heelwell-lock");
  // A missing folder is made, as the store would make it.
  EXPECT_EQ(FolderLock::Take(dir.path() / "new" / "folder").outcome, Outcome::kHeld);

  WriteWholeFile(dir.path() / "a-file", "not a folder");
  FolderLock::Attempt onAFile = FolderLock::Take(dir.path() / "a-file");
  EXPECT_EQ(onAFile.outcome, Outcome::kUnavailable);
  EXPECT_FALSE(onAFile.detail.empty());

  // A link in place of the lock file is not followed out of the folder.
  ScratchDir elsewhere("heelwell-lock-target");
  fs::create_directories(dir.path() / "linked");
  fs::create_symlink(elsewhere.path() / "target", dir.path() / "linked" / FolderLock::kFileName);
  FolderLock::Attempt linked = FolderLock::Take(dir.path() / "linked");
  EXPECT_EQ(linked.outcome, Outcome::kUnavailable);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "target"));
}

}  // namespace
}  // namespace heelwell::engine
