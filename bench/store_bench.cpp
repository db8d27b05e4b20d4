// Cost of the settings store on a frame: one integer write committed at the frame's end, a burst
// of 1,000 writes committed together, and a cached read; the writes beside raw SQLite doing the
// same on the same schema (the same table, journal settings and statement, prepared once). Goals:
// a writing frame costs at most 200 us (median); the store's frame and burst at most the time of
// raw SQLite's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"
#include "support/goals.hpp"

namespace heelwell::engine {
namespace {

namespace fs = std::filesystem;

class BenchDir {
 public:
  explicit BenchDir(const char* name)
      : path_(fs::temp_directory_path() / Str("heelwell-store-bench-", ::getpid(), "-", name)) {
    fs::remove_all(path_);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path File() const { return path_ / "settings.db"; }

 private:
  fs::path path_;
};

void BM_SqliteWriteAndCommitFrame(benchmark::State& state) {
  BenchDir dir("write");
  auto store = SqliteStore::Open(dir.File());
  if (!store->persistent()) {
    state.SkipWithError("no store file");
    return;
  }
  // A store as full as the game's: the fixed keys plus a catalogue of cross-promotion games.
  for (int i = 0; i < 40; ++i) store->SetInt(Str("com.example.game", i), i % 2);
  store->Save();
  int32_t coins = 0;
  for (auto _ : state) {
    store->SetInt("TotalCoins", coins += 50);
    store->CommitFrame();
  }
  benchmark::DoNotOptimize(store->GetInt("TotalCoins"));
}
BENCHMARK(BM_SqliteWriteAndCommitFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The keys of a burst: a catalogue's worth, in the order a game would write them.
std::vector<std::string> BurstKeys() {
  std::vector<std::string> keys;
  keys.reserve(1000);
  for (int i = 0; i < 1000; ++i) keys.push_back(Str("Catalogue.game", (i * 7919) % 1000, ".seen"));
  return keys;
}

void BM_SqliteWriteBurst(benchmark::State& state) {
  BenchDir dir("burst");
  auto store = SqliteStore::Open(dir.File());
  if (!store->persistent()) {
    state.SkipWithError("no store file");
    return;
  }
  const std::vector<std::string> keys = BurstKeys();
  for (const std::string& key : keys) store->SetInt(key, 0);
  store->Save();
  int32_t round = 0;
  for (auto _ : state) {
    ++round;
    for (const std::string& key : keys) store->SetInt(key, round);
    store->CommitFrame();
  }
  benchmark::DoNotOptimize(store->GetInt(keys.front()));
}
BENCHMARK(BM_SqliteWriteBurst)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: raw SQLite, the store's schema, journal settings and statement, writing the same keys
// in one transaction (a frame's single write is a burst of one).
class RawSqlite {
 public:
  explicit RawSqlite(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_,
                 "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER "
                 "NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_,
                       "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) "
                       "DO UPDATE SET type = excluded.type, value = excluded.value",
                       -1, &upsert_, nullptr);
  }
  ~RawSqlite() {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;
  bool ok() const { return upsert_ != nullptr; }
  template <class Keys>
  void WriteAll(const Keys& keys, int32_t value) {
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const std::string& key : keys) {
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 2, 1);
      sqlite3_bind_int(upsert_, 3, value);
      sqlite3_step(upsert_);
      sqlite3_reset(upsert_);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

void BM_RawSqliteWriteAndCommitFrame(benchmark::State& state) {
  BenchDir dir("raw-write");
  std::filesystem::create_directories(dir.File().parent_path());
  RawSqlite raw(dir.File());
  if (!raw.ok()) {
    state.SkipWithError("no store file");
    return;
  }
  std::vector<std::string> keys;
  keys.reserve(40);
  for (int i = 0; i < 40; ++i) keys.push_back(Str("com.example.game", i));
  raw.WriteAll(keys, 0);
  const std::vector<std::string> coins{"TotalCoins"};
  int32_t value = 0;
  for (auto _ : state) raw.WriteAll(coins, value += 50);
}
BENCHMARK(BM_RawSqliteWriteAndCommitFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_RawSqliteWriteBurst(benchmark::State& state) {
  BenchDir dir("raw-burst");
  std::filesystem::create_directories(dir.File().parent_path());
  RawSqlite raw(dir.File());
  if (!raw.ok()) {
    state.SkipWithError("no store file");
    return;
  }
  const std::vector<std::string> keys = BurstKeys();
  raw.WriteAll(keys, 0);
  int32_t round = 0;
  for (auto _ : state) raw.WriteAll(keys, ++round);
}
BENCHMARK(BM_RawSqliteWriteBurst)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SqliteCachedRead(benchmark::State& state) {
  BenchDir dir("read");
  auto store = SqliteStore::Open(dir.File());
  store->SetInt("TotalCoins", 50);
  store->SetFloat("SoundVolume", 1.0f);
  store->Save();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetInt("TotalCoins"));
    benchmark::DoNotOptimize(store->GetFloat("SoundVolume", 1.0f));
  }
}
BENCHMARK(BM_SqliteCachedRead)->Repetitions(5)->ReportAggregatesOnly(true);

void Goals() {
  bench::GoalAtMost("a frame's write and commit to the store",
                    "BM_SqliteWriteAndCommitFrame/repeats:9", 0.2);
  bench::GoalRatio("a frame's write and commit: the store / raw SQLite",
                   "BM_SqliteWriteAndCommitFrame/repeats:9",
                   "BM_RawSqliteWriteAndCommitFrame/repeats:9", 1.0);
  bench::GoalRatio("a burst of 1,000 writes in one commit: the store / raw SQLite",
                   "BM_SqliteWriteBurst/repeats:5", "BM_RawSqliteWriteBurst/repeats:5", 1.0);
}

}  // namespace
}  // namespace heelwell::engine

HEELWELL_BENCHMARK_MAIN_WITH_GOALS(heelwell::engine::Goals)
