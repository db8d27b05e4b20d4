// The SQLite settings store: what its values read back as, when writes reach the file, and a file
// that another program holds or that cannot be made.
#include "engine/store/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store_files.hpp"
#include "engine/util/log.hpp"
#include "engine/util/random.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using testing::CorruptCopies;
using testing::RawDb;
using testing::ReadBytes;
using testing::SqliteStoreTest;
using testing::WriteBytes;
using Value = std::variant<int32_t, float, std::string>;

void ExpectSame(const Value& expected, const SettingsStore& store, const std::string& key) {
  if (const auto* i = std::get_if<int32_t>(&expected)) {
    EXPECT_EQ(store.GetInt(key, -7), *i) << key;
  } else if (const auto* f = std::get_if<float>(&expected)) {
    const float got = store.GetFloat(key, -7.0f);
    if (std::isnan(*f)) {
      EXPECT_TRUE(std::isnan(got)) << key;
    } else {
      EXPECT_EQ(got, *f) << key;
      EXPECT_EQ(std::signbit(got), std::signbit(*f)) << key;
    }
  } else {
    EXPECT_EQ(store.GetString(key, "default"), std::get<std::string>(expected)) << key;
  }
}

void Set(SettingsStore& store, const std::string& key, const Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) {
    store.SetInt(key, *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    store.SetFloat(key, *f);
  } else {
    store.SetString(key, std::get<std::string>(value));
  }
}

TEST_F(SqliteStoreTest, ValuesOfEveryTypeSurviveReopen) {
  const std::vector<std::pair<std::string, Value>> cases = {
      {"TotalCoins", int32_t{1234}},
      {"Lowest", std::numeric_limits<int32_t>::min()},
      {"Highest", std::numeric_limits<int32_t>::max()},
      {"Zero", int32_t{0}},
      {"SoundVolume", 0.0f},
      {"MusicVolume", 0.2f},
      {"NegativeZero", -0.0f},
      {"Tiny", std::numeric_limits<float>::denorm_min()},
      {"Huge", std::numeric_limits<float>::max()},
      {"Infinite", std::numeric_limits<float>::infinity()},
      {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
      {"RewardType", std::string("Coins")},
      {"Empty", std::string()},
      {"Accents", std::string("Fußpflege \xE2\x9C\x93")},
      {"WithNul", std::string("a\0b", 3)},
      {std::string("com.example.\0game", 17), int32_t{1}},
      // Keys are game content, never SQL.
      {"x'); DROP TABLE settings; --", int32_t{5}},
  };
  // The folder does not exist yet: the store makes it.
  const fs::path file = dir_.path() / "nested" / "deeper" / "settings.db";
  {
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store->persistent());
    for (const auto& [key, value] : cases) Set(*store, key, value);
    store->Save();
  }
  auto reopened = SqliteStore::Open(file);
  ASSERT_TRUE(reopened->persistent());
  for (const auto& [key, value] : cases) ExpectSame(value, *reopened, key);
  RawDb raw(file);
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM settings"), static_cast<int64_t>(cases.size()));
}

// The listing of every value (a recorded session starts from it, the state digest compares it):
// what the getters read at this moment, the frame's pending writes and deletes included, the same
// text from both backends, and exact enough to restore every value to its bits.
TEST_F(SqliteStoreTest, EntriesListWhatTheGettersReadAndRestoreExactly) {
  const std::vector<std::pair<std::string, Value>> cases = {
      {"Lowest", std::numeric_limits<int32_t>::min()},
      {"Highest", std::numeric_limits<int32_t>::max()},
      {"MusicVolume", 0.2f},
      {"Third", 1.0f / 3.0f},
      {"NegativeZero", -0.0f},
      {"Tiny", std::numeric_limits<float>::denorm_min()},
      {"Huge", std::numeric_limits<float>::max()},
      {"Infinite", -std::numeric_limits<float>::infinity()},
      {"NotANumber", std::numeric_limits<float>::quiet_NaN()},
      {"Accents", std::string("Fu\xC3\x9Fpflege")},
      {"Lines", std::string("a\nb\r\n")},
      {"WithNul", std::string("a\0b", 3)},
      {"Empty", std::string()},
  };
  auto sqlite = SqliteStore::Open(File());
  MemoryStore memory;
  for (SettingsStore* store :
       {static_cast<SettingsStore*>(sqlite.get()), static_cast<SettingsStore*>(&memory)}) {
    for (const auto& [key, value] : cases) Set(*store, key, value);
    store->SetInt("Gone", 1);
    store->SetInt("Retyped", 1);
    store->CommitFrame();
    // This frame's writes are still pending in the SQLite store when it is listed.
    store->DeleteKey("Gone");
    store->SetString("Retyped", "now a text");
    store->SetInt("Pending", 7);
  }

  const std::vector<StoreEntry> entries = sqlite->Entries();
  EXPECT_EQ(entries, memory.Entries());
  ASSERT_EQ(entries.size(), cases.size() + 2);
  EXPECT_TRUE(
      std::is_sorted(entries.begin(), entries.end(),
                     [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; }));
  for (const StoreEntry& e : entries) EXPECT_NE(e.key, "Gone");
  const StoreEntry retyped = *std::find_if(entries.begin(), entries.end(),
                                           [](const StoreEntry& e) { return e.key == "Retyped"; });
  EXPECT_EQ(retyped, StoreEntry::Text("Retyped", "now a text"));

  MemoryStore restored;
  for (const StoreEntry& e : entries)
    EXPECT_TRUE(RestoreEntry(restored, e)) << e.key << "=" << e.value;
  for (const auto& [key, value] : cases) ExpectSame(value, restored, key);
  EXPECT_EQ(restored.Entries(), entries);

  sqlite.reset();
  EXPECT_EQ(SqliteStore::Open(File())->Entries(), entries) << "the file gives back the same text";
}

TEST(StoreEntryTest, RestoreRefusesTextThatIsNotAValueOfItsKind) {
  const StoreEntry bad[] = {
      {"Coins", StoreEntry::Kind::Int, ""},           {"Coins", StoreEntry::Kind::Int, "12x"},
      {"Coins", StoreEntry::Kind::Int, "2147483648"}, {"Coins", StoreEntry::Kind::Int, " 1"},
      {"Volume", StoreEntry::Kind::Float, "0.5f"},    {"Volume", StoreEntry::Kind::Float, ""},
      {"Volume", StoreEntry::Kind::Float, "1e99"},
  };
  for (const StoreEntry& e : bad) {
    MemoryStore store;
    EXPECT_FALSE(RestoreEntry(store, e)) << e.value;
    EXPECT_FALSE(store.HasKey(e.key)) << e.value;
  }
}

TEST_F(SqliteStoreTest, ValueReadAsAnotherTypeReadsDefault) {
  {
    auto store = SqliteStore::Open(File());
    store->SetInt("TotalCoins", 5);
    store->SetFloat("SoundVolume", 0.5f);
    store->SetString("RewardType", "Time");
    store->SetInt("Changed", 3);
    store->SetString("Changed", "now a text");
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "pending" : "committed");
      EXPECT_EQ(store->GetFloat("TotalCoins", 7.0f), 7.0f);
      EXPECT_EQ(store->GetString("TotalCoins", "d"), "d");
      EXPECT_EQ(store->GetInt("SoundVolume", 3), 3);
      EXPECT_EQ(store->GetString("SoundVolume", "d"), "d");
      EXPECT_EQ(store->GetInt("RewardType", 4), 4);
      EXPECT_EQ(store->GetFloat("RewardType", 1.0f), 1.0f);
      EXPECT_EQ(store->GetInt("Changed", 9), 9);
      store->CommitFrame();
    }
  }
  auto store = SqliteStore::Open(File());
  EXPECT_EQ(store->GetFloat("TotalCoins", 7.0f), 7.0f);
  EXPECT_EQ(store->GetInt("TotalCoins"), 5);
  EXPECT_EQ(store->GetInt("SoundVolume", 3), 3);
  EXPECT_EQ(store->GetInt("RewardType", 4), 4);
  EXPECT_EQ(store->GetInt("Changed", 9), 9);
  EXPECT_EQ(store->GetString("Changed"), "now a text");
}

// Rows in the form the game never writes them, as another program or a damaged file leaves them.
void WriteRows(const fs::path& file, const std::string& values) {
  RawDb raw(file);
  ASSERT_EQ(raw.Exec("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type "
                     "INTEGER NOT NULL, value) WITHOUT ROWID;"
                     "INSERT INTO settings VALUES" +
                     values),
            SQLITE_OK);
}

TEST_F(SqliteStoreTest, IntegerKeyStoredAsTextReadsAsThatInteger) {
  // Under the int type, under the text type, and with white space or a sign around the number.
  WriteRows(File(),
            "('UnlockedLevels', 3, '4'), ('TotalCoins', 1, '120'), ('SelectedLevel', 1, ' 7 '), "
            "('SelectedCharacter', 3, '+2'), ('GameToShow', 1, '-1')");
  LogCapture log;
  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->persistent());
  EXPECT_EQ(store->GetInt("UnlockedLevels"), 4);
  EXPECT_EQ(store->GetInt("TotalCoins"), 120);
  EXPECT_EQ(store->GetInt("SelectedLevel"), 7);
  EXPECT_EQ(store->GetInt("SelectedCharacter"), 2);
  EXPECT_EQ(store->GetInt("GameToShow", 5), -1);
  EXPECT_EQ(log.CountContaining("", LogLevel::Warning), 0);

  // The game's next write of the key makes it an integer again.
  store->SetInt("UnlockedLevels", store->GetInt("UnlockedLevels") + 1);
  store->CommitFrame();
  RawDb raw(File());
  EXPECT_EQ(raw.Scalar("SELECT value FROM settings WHERE key = 'UnlockedLevels'"), 5);
  EXPECT_EQ(raw.Scalar("SELECT typeof(value) = 'integer' FROM settings WHERE key = "
                       "'UnlockedLevels'"),
            1);
}

TEST_F(SqliteStoreTest, UnreadableValueIsLoggedOnceWithItsKeyAndKeptUntilTheGameWritesIt) {
  WriteRows(File(),
            "('TotalCoins', 1, 'lots'), ('SoundVolume', 2, 'loud'), ('Odd', 9, 1), "
            "('Overflow', 1, 99999999999), ('UnlockedLevels', 3, 'four'), ('RewardType', 1, 3)");
  LogCapture log;
  auto store = SqliteStore::Open(File());
  ASSERT_TRUE(store->persistent());
  // What the file holds but the store cannot read is named at once, each key in one line.
  for (const char* key : {"\"TotalCoins\"", "\"SoundVolume\"", "\"Odd\"", "\"Overflow\""})
    EXPECT_EQ(log.CountContaining(key, LogLevel::Warning), 1) << key;
  // A text where an integer is read, and an integer where a text is read: named when read, once.
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(store->GetInt("UnlockedLevels", 0), 0);
    EXPECT_EQ(store->GetString("RewardType", "Coins"), "Coins");
    EXPECT_EQ(store->GetInt("TotalCoins", 0), 0);
  }
  EXPECT_EQ(log.CountContaining("\"UnlockedLevels\"", LogLevel::Warning), 1);
  EXPECT_EQ(log.CountContaining("\"RewardType\"", LogLevel::Warning), 1);
  EXPECT_EQ(log.CountContaining("\"TotalCoins\"", LogLevel::Warning), 1);

  // Other writes leave them where they are; deleting an unreadable key does nothing either.
  store->SetInt("SelectedLevel", 2);
  store->DeleteKey("TotalCoins");
  store->Save();
  RawDb raw(File());
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM settings WHERE key = 'TotalCoins' AND value = 'lots'"),
            1);
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM settings WHERE key = 'UnlockedLevels' AND value = "
                       "'four'"),
            1);
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM settings"), 7);

  // The game's own write of a key replaces what was there.
  store->SetInt("TotalCoins", 50);
  store->SetInt("UnlockedLevels", 1);
  store->Save();
  store.reset();
  log.Clear();
  auto reopened = SqliteStore::Open(File());
  EXPECT_EQ(reopened->GetInt("TotalCoins"), 50);
  EXPECT_EQ(reopened->GetInt("UnlockedLevels"), 1);
  EXPECT_EQ(log.CountContaining("\"TotalCoins\"", LogLevel::Warning), 0);
  EXPECT_EQ(log.CountContaining("\"SoundVolume\"", LogLevel::Warning), 1);
}

TEST_F(SqliteStoreTest, HasKeyAndDeleteKeyReachTheFile) {
  {
    auto store = SqliteStore::Open(File());
    EXPECT_FALSE(store->HasKey("GameToShow"));
    store->SetInt("GameToShow", 2);
    store->SetFloat("SoundVolume", 0.0f);
    store->SetString("RewardType", "Coins");
    EXPECT_TRUE(store->HasKey("GameToShow"));
    EXPECT_TRUE(store->HasKey("SoundVolume"));
    EXPECT_FALSE(store->HasKey("gametoshow"));
    store->CommitFrame();

    // Deleting a committed key, deleting and writing again in one frame, and deleting a key
    // that was never there.
    store->DeleteKey("GameToShow");
    store->DeleteKey("RewardType");
    store->SetString("RewardType", "Time");
    store->DeleteKey("NeverWritten");
    EXPECT_FALSE(store->HasKey("GameToShow"));
    EXPECT_EQ(store->GetInt("GameToShow", 8), 8);
    store->CommitFrame();
  }
  auto store = SqliteStore::Open(File());
  EXPECT_FALSE(store->HasKey("GameToShow"));
  EXPECT_TRUE(store->HasKey("SoundVolume"));
  EXPECT_EQ(store->GetFloat("SoundVolume", 1.0f), 0.0f);
  EXPECT_EQ(store->GetString("RewardType"), "Time");
  EXPECT_FALSE(store->HasKey("NeverWritten"));
  RawDb raw(File());
  EXPECT_FALSE(raw.Int("GameToShow").has_value());
}

TEST_F(SqliteStoreTest, WritesReachTheFileOnlyWhenCommitted) {
  auto store = SqliteStore::Open(File());
  RawDb raw(File());
  const int64_t versionAtStart = raw.Scalar("PRAGMA data_version");

  store->SetInt("TotalCoins", 50);
  store->SetInt("SelectedLevel", 3);
  EXPECT_FALSE(raw.Int("TotalCoins").has_value());
  EXPECT_EQ(store->GetInt("TotalCoins"), 50);  // the game sees its own write at once
  store->CommitFrame();
  EXPECT_EQ(raw.Int("TotalCoins"), 50);
  EXPECT_EQ(raw.Int("SelectedLevel"), 3);
  const int64_t versionAfterCommit = raw.Scalar("PRAGMA data_version");
  EXPECT_NE(versionAfterCommit, versionAtStart);

  // A frame without writes leaves the file untouched.
  store->CommitFrame();
  store->CommitFrame();
  EXPECT_EQ(raw.Scalar("PRAGMA data_version"), versionAfterCommit);

  store->SetInt("TotalCoins", 0);
  EXPECT_EQ(raw.Int("TotalCoins"), 50);
  store->Save();
  EXPECT_EQ(raw.Int("TotalCoins"), 0);
}

// Frames that write, overwrite and delete the same keys many times over, beside a store in
// memory: each commit leaves the file holding exactly what the game reads.
TEST_F(SqliteStoreTest, BusyFramesCommitExactlyTheirLastValues) {
  Random random(5);
  MemoryStore model;
  {
    auto store = SqliteStore::Open(File());
    for (int frame = 0; frame < 30; ++frame) {
      const int writes = frame % 3 == 0 ? 1000 : random.Range(1, 60);
      for (int i = 0; i < writes; ++i) {
        const std::string key = Str("Key", random.Range(0, frame % 2 == 0 ? 40 : 1200));
        for (SettingsStore* s :
             {static_cast<SettingsStore*>(store.get()), static_cast<SettingsStore*>(&model)}) {
          switch (i % 5) {
            case 0:
              s->DeleteKey(key);
              break;
            case 1:
              s->SetString(key, Str("text", i));
              break;
            default:
              s->SetInt(key, frame * 10000 + i);
          }
        }
      }
      store->CommitFrame();
      ASSERT_EQ(store->Entries(), model.Entries()) << "frame " << frame;
    }
  }
  auto reopened = SqliteStore::Open(File());
  EXPECT_EQ(reopened->Entries(), model.Entries());
  EXPECT_GT(model.Entries().size(), 500u);
}

TEST_F(SqliteStoreTest, PendingWritesAreCommittedWhenTheStoreCloses) {
  {
    auto store = SqliteStore::Open(File());
    store->SetInt("UnlockedLevels", 9);
    store->SetString("RewardType", "Coins");
  }
  RawDb raw(File());
  EXPECT_EQ(raw.Int("UnlockedLevels"), 9);
  auto store = SqliteStore::Open(File());
  EXPECT_EQ(store->GetString("RewardType"), "Coins");
}

TEST_F(SqliteStoreTest, StoreHeldByAnotherProgramIsLeftInPlace) {
  SqliteStore::Open(File())->SetInt("TotalCoins", 50);
  {
    // Another program holds the file and lets nobody read it.
    RawDb other(File());
    ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                         "SELECT count(*) FROM settings;"),
              SQLITE_OK);
    LogCapture log;
    auto store = SqliteStore::Open(File());
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(log.CountContaining("cannot open", LogLevel::Error), 1);
    EXPECT_TRUE(CorruptCopies(dir_.path(), "settings.db").empty());
    // The game goes on with what it writes during this run.
    store->SetInt("SelectedLevel", 2);
    store->CommitFrame();
    EXPECT_EQ(store->GetInt("SelectedLevel"), 2);
  }
  auto store = SqliteStore::Open(File());
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(store->GetInt("TotalCoins"), 50);
}

TEST_F(SqliteStoreTest, FolderThatCannotBeMadeKeepsValuesInMemory) {
  // A file where the folder should be: no store can be created under it, not even by root.
  const fs::path blocker = dir_.path() / "blocker";
  WriteBytes(blocker, "not a folder");
  LogCapture log;
  auto store = SqliteStore::Open(blocker / "data" / "settings.db");
  EXPECT_FALSE(store->persistent());
  EXPECT_EQ(log.CountContaining("in memory", LogLevel::Error), 1);

  store->SetInt("TotalCoins", 50);
  store->SetString("RewardType", "Coins");
  store->CommitFrame();
  store->Save();
  EXPECT_EQ(store->GetInt("TotalCoins"), 50);
  EXPECT_EQ(store->GetString("RewardType"), "Coins");
  store->DeleteKey("TotalCoins");
  EXPECT_FALSE(store->HasKey("TotalCoins"));
  EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

TEST_F(SqliteStoreTest, CommitBlockedByAnotherWriterIsRetriedNextFrame) {
  auto store = SqliteStore::Open(File());
  RawDb other(File());
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);

  LogCapture log;
  store->SetInt("TotalCoins", 100);
  store->CommitFrame();
  store->SetInt("SelectedLevel", 1);
  store->CommitFrame();
  EXPECT_EQ(log.CountContaining("cannot write", LogLevel::Error), 1);  // once, not every frame
  EXPECT_EQ(store->GetInt("TotalCoins"), 100);

  ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
  store->CommitFrame();
  EXPECT_EQ(other.Int("TotalCoins"), 100);
  EXPECT_EQ(other.Int("SelectedLevel"), 1);
}

}  // namespace
}  // namespace heelwell::engine
