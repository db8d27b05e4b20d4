// Cost of the settings store on a frame: one integer write committed at the frame's end, and a
// cached read. Goal: a writing frame costs at most 200 us (median).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store/sqlite_store.hpp"
#include "engine/util/log.hpp"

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

}  // namespace
}  // namespace heelwell::engine

BENCHMARK_MAIN();
