// The SQLite settings store: what survives a restart, a kill and a damaged file.
#include "engine/store/sqlite_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <variant>
#include <vector>

#include "engine/store/killing_vfs.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int32_t, float, std::string>;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            Str("heelwell-store-", ::getpid(), "-", counter++, "-", info ? info->name() : "x");
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// A second connection to the store file, as any other program on the device would see it.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    EXPECT_EQ(
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  int Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

  // The committed integer under `key`, if the file holds one.
  std::optional<int64_t> Int(const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &stmt, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db_);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<int64_t> result;
    if (sqlite3_step(stmt) == SQLITE_ROW) result = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
  }

  int64_t Scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    int64_t result = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) result = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Files in `dir` named <name>.corrupt-<stamp>, without the SQLite siblings.
std::vector<fs::path> CorruptCopies(const fs::path& dir, const std::string& name) {
  const std::regex pattern(std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") +
                           R"(\.corrupt-\d{8}-\d{6}(-\d+)?)");
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (std::regex_match(entry.path().filename().string(), pattern)) found.push_back(entry.path());
  }
  return found;
}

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

class SqliteStoreTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.path() / "settings.db"; }
  TempDir dir_;
};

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
  for (SettingsStore* store : {static_cast<SettingsStore*>(sqlite.get()), static_cast<SettingsStore*>(&memory)}) {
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
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; }));
  for (const StoreEntry& e : entries) EXPECT_NE(e.key, "Gone");
  const StoreEntry retyped = *std::find_if(entries.begin(), entries.end(),
                                           [](const StoreEntry& e) { return e.key == "Retyped"; });
  EXPECT_EQ(retyped, StoreEntry::Text("Retyped", "now a text"));

  MemoryStore restored;
  for (const StoreEntry& e : entries) EXPECT_TRUE(RestoreEntry(restored, e)) << e.key << "=" << e.value;
  for (const auto& [key, value] : cases) ExpectSame(value, restored, key);
  EXPECT_EQ(restored.Entries(), entries);

  sqlite.reset();
  EXPECT_EQ(SqliteStore::Open(File())->Entries(), entries) << "the file gives back the same text";
}

TEST(StoreEntryTest, RestoreRefusesTextThatIsNotAValueOfItsKind) {
  const StoreEntry bad[] = {
      {"Coins", StoreEntry::Kind::Int, ""},
      {"Coins", StoreEntry::Kind::Int, "12x"},
      {"Coins", StoreEntry::Kind::Int, "2147483648"},
      {"Coins", StoreEntry::Kind::Int, " 1"},
      {"Volume", StoreEntry::Kind::Float, "0.5f"},
      {"Volume", StoreEntry::Kind::Float, ""},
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
