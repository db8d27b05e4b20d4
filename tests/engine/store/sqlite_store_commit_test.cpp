// A frame's commit to the SQLite settings store: the written keys go to the file several to a
// statement and the last few one at a time, and whatever the count, the file afterwards holds
// exactly what the game reads; a commit refused part-way leaves the file as the last one did.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/store/sqlite_store_files.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using testing::RawDb;
using testing::SqliteStoreTest;

constexpr int kBatch = static_cast<int>(SqliteStore::kRowsPerStatement);

// The rows of the store file, read by another connection as the game would read them, by key.
std::vector<StoreEntry> FileRows(const fs::path& file) {
  sqlite3* db = nullptr;
  std::vector<StoreEntry> rows;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings ORDER BY key", -1, &stmt,
                               nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    switch (sqlite3_column_int(stmt, 1)) {
      case 1:
        rows.push_back(StoreEntry::Int(key, sqlite3_column_int(stmt, 2)));
        break;
      case 2:
        rows.push_back(StoreEntry::Float(key, static_cast<float>(sqlite3_column_double(stmt, 2))));
        break;
      default:
        rows.push_back(
            StoreEntry::Text(key, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Writes the same value to the store under test and to its model.
class Both {
 public:
  Both(SettingsStore& store, MemoryStore& model) : stores_{&store, &model} {}
  // Key `n`'s value of round `round`, an integer, a float or a text by turns.
  void Write(const std::string& key, int n, int round) {
    for (SettingsStore* s : stores_) {
      switch ((n + round) % 3) {
        case 0:
          s->SetInt(key, n * 100 + round);
          break;
        case 1:
          s->SetFloat(key, static_cast<float>(n) + 0.25f * static_cast<float>(round));
          break;
        default:
          s->SetString(key, Str("text ", n, " of round ", round));
      }
    }
  }
  void Delete(const std::string& key) {
    for (SettingsStore* s : stores_) s->DeleteKey(key);
  }

 private:
  SettingsStore* stores_[2];
};

// Counts of written keys around the statement's size: none, one, a batch short of one, a batch,
// a batch and one, two batches and one, and a catalogue's burst. Half the keys are in the file
// already (some under another type), half are new, every seventh is written twice in the frame,
// and one committed key is deleted in the same frame.
TEST_F(SqliteStoreTest, EveryCountOfWrittenKeysCommitsExactlyTheFrame) {
  const int counts[] = {0, 1, kBatch - 1, kBatch, kBatch + 1, 2 * kBatch + 1, 1000};
  for (const int count : counts) {
    SCOPED_TRACE(Str(count, " written keys"));
    const fs::path file = dir_.path() / Str("count", count, ".db");
    MemoryStore model;
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store->persistent());
    Both both(*store, model);
    for (int n = 0; n < 600; ++n) both.Write(Str("Key", n), n, 0);
    store->CommitFrame();
    ASSERT_EQ(FileRows(file), model.Entries());

    for (int i = 0; i < count; ++i) {
      const int n = i % 2 == 0 ? i / 2 : 600 + i;
      both.Write(Str("Key", n), n, 1);
      if (i % 7 == 3) both.Write(Str("Key", n), n, 2);
    }
    both.Delete("Key599");
    store->CommitFrame();
    EXPECT_EQ(FileRows(file), model.Entries());
    EXPECT_EQ(store->Entries(), model.Entries());
  }
}

// A commit that the file refuses at one key (here a rule another program put into the file) is
// rolled back whole, wherever that key falls: in the first or last row of a statement of several
// keys, in the next one, or among the last few written one at a time. The game still reads its
// writes, and they all reach the file with the first commit that goes through.
TEST_F(SqliteStoreTest, CommitRefusedAtOneKeyLeavesTheFileAsTheLastCommitLeftIt) {
  const int written = 2 * kBatch + 5;
  const int refusedAt[] = {0, kBatch - 1, kBatch, 2 * kBatch + 4};
  for (const int refused : refusedAt) {
    SCOPED_TRACE(Str("refused at write ", refused));
    const fs::path file = dir_.path() / Str("refused", refused, ".db");
    MemoryStore model;
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store->persistent());
    Both both(*store, model);
    for (int n = 0; n < written; ++n) both.Write(Str("Key", n), n, 0);
    both.Write("Gone", 0, 0);
    store->CommitFrame();
    const std::vector<StoreEntry> before = FileRows(file);
    ASSERT_EQ(before, model.Entries());

    RawDb other(file);
    const std::string key = Str("Key", refused);
    ASSERT_EQ(other.Exec(Str("CREATE TRIGGER refuse_insert BEFORE INSERT ON settings WHEN ",
                             "new.key = '", key, "' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                             "CREATE TRIGGER refuse_update BEFORE UPDATE ON settings WHEN ",
                             "new.key = '", key, "' BEGIN SELECT RAISE(ABORT, 'refused'); END;")),
              SQLITE_OK);
    LogCapture log;
    for (int n = 0; n < written; ++n) both.Write(Str("Key", n), n, 1);
    both.Delete("Gone");
    store->CommitFrame();
    EXPECT_EQ(log.CountContaining("cannot write", LogLevel::Error), 1);
    EXPECT_EQ(FileRows(file), before);
    EXPECT_EQ(store->Entries(), model.Entries());

    ASSERT_EQ(other.Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"), SQLITE_OK);
    store->CommitFrame();
    EXPECT_EQ(FileRows(file), model.Entries());
  }
}

}  // namespace
}  // namespace heelwell::engine
