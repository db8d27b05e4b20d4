// The SQLite settings store: what survives the game being killed while it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/killing_vfs.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/store/sqlite_store_files.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using testing::CorruptCopies;
using testing::SqliteStoreTest;
using testing::TempDir;

TEST_F(SqliteStoreTest, KillRightAfterCommitLosesNothingOfThatFrame) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No test macros in the child: it only writes and dies the hard way.
    auto store = SqliteStore::Open(File());
    store->SetInt("TotalCoins", 100);
    store->SetInt("UnlockedLevels", 4);
    store->CommitFrame();
    store->SetInt("TotalCoins", 150);
    store->SetFloat("SoundVolume", 0.0f);
    store->SetString("RewardType", "Time");
    store->DeleteKey("UnlockedLevels");
    store->CommitFrame();
    store->SetInt("SelectedLevel", 7);  // the frame that is running when the game is killed
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The kill left the write-ahead log behind; the next open replays it.
  EXPECT_TRUE(fs::exists(File().string() + "-wal"));

  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->persistent());
  EXPECT_EQ(store->GetInt("TotalCoins"), 150);
  EXPECT_EQ(store->GetFloat("SoundVolume", 1.0f), 0.0f);
  EXPECT_EQ(store->GetString("RewardType"), "Time");
  EXPECT_FALSE(store->HasKey("UnlockedLevels"));
  EXPECT_FALSE(store->HasKey("SelectedLevel"));
}

// The first start of the game: the store is opened (and so made) and the first frame commits.
// In a forked child, killed just before change number `killAt` to the disk (0: never); returns
// the child, which writes the number of changes it made to `out` if it lives to the end.
pid_t FirstStart(const fs::path& file, int killAt, int out) {
  const pid_t child = fork();
  if (child != 0) return child;
  // No test macros in the child: it only writes and dies.
  testing::KillingVfs::Install(killAt);
  {
    auto store = SqliteStore::Open(file);
    store->SetInt("GameToShow", 0);
    store->CommitFrame();
  }
  const int changes = testing::KillingVfs::Changes();
  if (write(out, &changes, sizeof changes) != sizeof changes) _exit(3);
  _exit(0);
}

// Wherever a kill cuts the very first start (before any of its writes, truncations, syncs and
// removals of files, the first commit's included), the next start opens a store that keeps what
// it is given, with nothing moved aside and no failure logged.
TEST_F(SqliteStoreTest, FirstStartKilledBeforeAnyChangeLeavesAStoreThatSaves) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int changes = 0;
  {
    TempDir dir;
    const pid_t child = FirstStart(dir.path() / "settings.db", 0, pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(read(pipeFds[0], &changes, sizeof changes), static_cast<ssize_t>(sizeof changes));
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  ASSERT_GT(changes, 3);

  for (int killAt = 1; killAt <= changes; ++killAt) {
    SCOPED_TRACE(Str("killed before change ", killAt, " of ", changes));
    TempDir dir;
    const fs::path file = dir.path() / "settings.db";
    const pid_t child = FirstStart(file, killAt, -1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LogCapture log;
    {
      auto store = SqliteStore::Open(file);
      EXPECT_TRUE(store->persistent());
      store->SetInt("TotalCoins", 70);
      store->Save();
    }
    auto reopened = SqliteStore::Open(file);
    EXPECT_TRUE(reopened->persistent());
    EXPECT_EQ(reopened->GetInt("TotalCoins"), 70);
    EXPECT_EQ(log.CountContaining("", LogLevel::Warning), 0);
    EXPECT_TRUE(CorruptCopies(dir.path(), "settings.db").empty());
  }
}

// What a kill in the first start of an earlier version could leave: the store's first page
// written, with the journal of that write still beside it, which only a writer may roll back.
// The next start must get past it and save.
TEST_F(SqliteStoreTest, FirstPageLeftWithItsJournalIsRolledBackAndTheStoreSaves) {
  // Made as that version made its store, and killed where the first page is on the disk and its
  // journal not yet removed.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    testing::KillingVfs::Install(1, testing::KillingVfs::kRemovals);
    sqlite3* db = nullptr;
    sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(fs::file_size(File()), 4096u);
  ASSERT_TRUE(fs::exists(File().string() + "-journal"));

  LogCapture log;
  {
    auto store = SqliteStore::Open(File());
    ASSERT_TRUE(store->persistent());
    store->SetInt("UnlockedLevels", 3);
    store->Save();
  }
  EXPECT_EQ(log.CountContaining("", LogLevel::Warning), 0);
  EXPECT_FALSE(fs::exists(File().string() + "-journal"));
  EXPECT_TRUE(CorruptCopies(dir_.path(), "settings.db").empty());
  EXPECT_EQ(SqliteStore::Open(File())->GetInt("UnlockedLevels"), 3);
}

}  // namespace
}  // namespace heelwell::engine
