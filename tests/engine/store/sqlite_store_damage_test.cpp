// The SQLite settings store: a damaged file is moved aside and what can be read of it is kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/store/sqlite_store.hpp"
#include "engine/store/sqlite_store_files.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using testing::CorruptCopies;
using testing::Garbage;
using testing::RawDb;
using testing::ReadBytes;
using testing::SqliteStoreTest;
using testing::TempDir;
using testing::WriteBytes;

// Zeroes the size of the second record on the table's page (page 2), so that reading that row
// fails as a malformed image while everything before it reads.
void DamageSecondRowOfTable(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  constexpr size_t kPage = 4096;
  ASSERT_GE(bytes.size(), 2 * kPage);
  auto be16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                               static_cast<unsigned char>(bytes[at + 1]));
  };
  ASSERT_GE(be16(kPage + 3), 2u);                  // cells on the page
  const size_t second = kPage + be16(kPage + 10);  // the second cell pointer
  ASSERT_LT(second, bytes.size());
  bytes[second] = 0;
  WriteBytes(file, bytes);
}

struct DamagedFile {
  const char* name;
  void (*make)(const fs::path& file);
  bool withLog;  // a write-ahead log lies beside the file
};

const DamagedFile kDamagedFiles[] = {
    {"garbage bytes", [](const fs::path& f) { WriteBytes(f, Garbage(3000, 1)); }, false},
    {"garbage with a log beside it",
     [](const fs::path& f) {
       WriteBytes(f, Garbage(3000, 2));
       WriteBytes(f.string() + "-wal", Garbage(500, 3));
     },
     true},
    {"a database of other columns",
     [](const fs::path& f) {
       RawDb raw(f);
       EXPECT_EQ(raw.Exec("CREATE TABLE settings(name TEXT, amount INTEGER);"
                          "INSERT INTO settings VALUES('TotalCoins', 10)"),
                 SQLITE_OK);
     },
     false},
    // SQLite's names ignore case: this is the game's table, and one of its rows is damaged.
    {"the settings table named in other letters, with a damaged row",
     [](const fs::path& f) {
       {
         RawDb raw(f);
         EXPECT_EQ(raw.Exec("CREATE TABLE Settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER "
                            "NOT NULL, value) WITHOUT ROWID;"
                            "INSERT INTO settings VALUES('TotalCoins', 1, 120), "
                            "('SoundVolume', 2, 0.0), ('RewardType', 3, 'Time')"),
                   SQLITE_OK);
       }
       DamageSecondRowOfTable(f);
     },
     false},
    {"a settings table without a primary key",
     [](const fs::path& f) {
       RawDb raw(f);
       EXPECT_EQ(raw.Exec("CREATE TABLE settings(key TEXT, type INTEGER, value);"
                          "INSERT INTO settings VALUES('TotalCoins', 1, 10)"),
                 SQLITE_OK);
     },
     false},
};

TEST_F(SqliteStoreTest, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  for (const DamagedFile& damage : kDamagedFiles) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    const fs::path file = dir.path() / "settings.db";
    damage.make(file);
    const std::string original = ReadBytes(file);
    const std::string originalLog = damage.withLog ? ReadBytes(file.string() + "-wal") : "";

    LogCapture log;
    {
      auto store = SqliteStore::Open(file);
      EXPECT_TRUE(store->persistent());
      EXPECT_EQ(store->GetInt("TotalCoins", 0), 0);
      EXPECT_EQ(store->GetFloat("SoundVolume", 1.0f), 1.0f);
      EXPECT_FALSE(store->HasKey("TotalCoins"));
      store->SetInt("TotalCoins", 50);
      store->Save();
    }
    EXPECT_EQ(log.CountContaining("cannot be read", LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining("moved it to", LogLevel::Error), 1);

    const auto copies = CorruptCopies(dir.path(), "settings.db");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), original);
    if (damage.withLog) {
      EXPECT_EQ(ReadBytes(copies[0].string() + "-wal"), originalLog);
    }

    // The fresh store in its place works and is not moved again.
    log.Clear();
    auto reopened = SqliteStore::Open(file);
    EXPECT_EQ(reopened->GetInt("TotalCoins"), 50);
    EXPECT_EQ(log.CountContaining("", LogLevel::Error), 0);
    EXPECT_EQ(CorruptCopies(dir.path(), "settings.db").size(), 1u);
  }
}

// A store file of three values as the game writes them.
void WriteThreeValues(const fs::path& file) {
  RawDb raw(file);
  EXPECT_EQ(raw.Exec("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT "
                     "NULL, value) WITHOUT ROWID;"
                     "INSERT INTO settings VALUES('TotalCoins', 1, 120), "
                     "('SoundVolume', 2, 0.0), ('RewardType', 3, 'Time')"),
            SQLITE_OK);
}

// Sets one byte of `file`.
void Poke(const fs::path& file, size_t at, char value) {
  std::string bytes = ReadBytes(file);
  ASSERT_LT(at, bytes.size());
  bytes[at] = value;
  WriteBytes(file, bytes);
}

// Damage that leaves every value readable: the table's page claiming one record more than it
// holds (a write into it leaves the file unreadable at the next start), or the header claiming
// an auto-vacuum layout the file does not have (SQLite refuses to write into it).
const DamagedFile kReadableButDamaged[] = {
    {"a page claiming one record more",
     [](const fs::path& f) {
       WriteThreeValues(f);
       Poke(f, 4096 + 4, 4);  // page 2's count of cells, 3
     },
     false},
    {"a header claiming an auto-vacuum layout",
     [](const fs::path& f) {
       WriteThreeValues(f);
       Poke(f, 52, '\x08');  // the largest root page of an auto-vacuum file
     },
     false},
};

// The damage is found before anything is written into the file: it goes aside as it lies, and the
// fresh store starts with every value it still had, so neither they nor what the game writes
// next are lost.
TEST_F(SqliteStoreTest, ReadableButDamagedFileIsMovedAsideWithItsValuesKept) {
  for (const DamagedFile& damage : kReadableButDamaged) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    const fs::path file = dir.path() / "settings.db";
    damage.make(file);
    const std::string original = ReadBytes(file);

    LogCapture log;
    {
      auto store = SqliteStore::Open(file);
      ASSERT_TRUE(store->persistent());
      EXPECT_EQ(store->GetInt("TotalCoins"), 120);
      EXPECT_EQ(log.CountContaining("is damaged", LogLevel::Error), 1);
      store->SetInt("TotalCoins", 170);
      store->Save();
    }
    const auto copies = CorruptCopies(dir.path(), "settings.db");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), original);

    log.Clear();
    auto reopened = SqliteStore::Open(file);
    ASSERT_TRUE(reopened->persistent());
    EXPECT_EQ(reopened->GetInt("TotalCoins"), 170);
    EXPECT_EQ(reopened->GetFloat("SoundVolume", 1.0f), 0.0f);
    EXPECT_EQ(reopened->GetString("RewardType"), "Time");
    EXPECT_EQ(log.CountContaining("", LogLevel::Error), 0);
    EXPECT_EQ(CorruptCopies(dir.path(), "settings.db").size(), 1u);
  }
}

// Descriptors of this process open on files in `dir`.
int OpenFilesIn(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(dir.string(), 0) == 0) ++count;
  }
  return count;
}

// The file is damaged while the game runs (here another program points the table at a page that
// does not exist): the next commit finds it. What the game committed must not vanish with it.
TEST_F(SqliteStoreTest, FileDamagedWhileTheGameRunsIsMovedAsideAndNothingIsLost) {
  WriteThreeValues(File());
  LogCapture log;
  {
    auto store = SqliteStore::Open(File());
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(store->GetInt("TotalCoins"), 120);
    EXPECT_EQ(log.CountContaining("", LogLevel::Error), 0);
    store->SetInt("UnlockedLevels", 3);
    store->CommitFrame();
    {
      RawDb other(File());
      const int64_t version = other.Scalar("PRAGMA schema_version");
      ASSERT_EQ(other.Exec("PRAGMA writable_schema=ON;"
                           "UPDATE sqlite_schema SET rootpage = 1000 WHERE name = 'settings';"
                           "PRAGMA schema_version=" +
                           std::to_string(version + 1)),
                SQLITE_OK);
    }
    store->SetInt("TotalCoins", 170);
    store->CommitFrame();
    store->SetInt("SelectedLevel", 2);
    store->Save();
  }
  EXPECT_EQ(log.CountContaining("is damaged", LogLevel::Error), 1);
  EXPECT_EQ(OpenFilesIn(dir_.path()), 0);
  ASSERT_EQ(CorruptCopies(dir_.path(), "settings.db").size(), 1u);

  log.Clear();
  auto reopened = SqliteStore::Open(File());
  ASSERT_TRUE(reopened->persistent());
  EXPECT_EQ(reopened->GetInt("TotalCoins"), 170);
  EXPECT_EQ(reopened->GetInt("UnlockedLevels"), 3);
  EXPECT_EQ(reopened->GetInt("SelectedLevel"), 2);
  EXPECT_EQ(reopened->GetFloat("SoundVolume", 1.0f), 0.0f);
  EXPECT_EQ(reopened->GetString("RewardType"), "Time");
  EXPECT_EQ(log.CountContaining("", LogLevel::Error), 0);
  reopened->SetInt("TotalCoins", 220);
  reopened->CommitFrame();
  RawDb raw(File());
  EXPECT_EQ(raw.Int("TotalCoins"), 220);
}

// However the damage shows, the store lets go of every file it opened: a connection left behind
// would keep the damaged file open and locked for the run.
TEST_F(SqliteStoreTest, DamagedFileLeavesNothingOpen) {
  const DamagedFile cases[] = {kDamagedFiles[0], kDamagedFiles[3], kReadableButDamaged[0],
                               kReadableButDamaged[1]};
  for (const DamagedFile& damage : cases) {
    SCOPED_TRACE(damage.name);
    TempDir dir;
    const fs::path file = dir.path() / "settings.db";
    damage.make(file);
    {
      auto store = SqliteStore::Open(file);
      EXPECT_TRUE(store->persistent());
      store->SetInt("TotalCoins", 170);
      store->Save();
    }
    EXPECT_EQ(OpenFilesIn(dir.path()), 0);
    EXPECT_EQ(CorruptCopies(dir.path(), "settings.db").size(), 1u);
    auto reopened = SqliteStore::Open(file);
    EXPECT_EQ(reopened->GetInt("TotalCoins"), 170);
  }
}

TEST_F(SqliteStoreTest, SecondDamagedFileDoesNotReplaceTheFirstCopy) {
  WriteBytes(File(), Garbage(2000, 4));
  SqliteStore::Open(File());
  WriteBytes(File(), Garbage(2000, 5));
  SqliteStore::Open(File());

  const auto copies = CorruptCopies(dir_.path(), "settings.db");
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(copies[0]), ReadBytes(copies[1])};
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {Garbage(2000, 4), Garbage(2000, 5)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
}

}  // namespace
}  // namespace heelwell::engine
