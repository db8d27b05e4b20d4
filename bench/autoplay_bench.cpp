// The running game as a whole, headless: the autoplay of all ten levels from the splash (no
// screenshots) against the game time it plays, and a cold start to the first drawn frame.
// Counters: game_s (game seconds played), speedup (game seconds per wall second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "support/goals.hpp"

namespace {

using namespace heelwell;
namespace fs = std::filesystem;

fs::path FreshDir() {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("heelwell-bench-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

app::AppOptions Options(const fs::path& dir) {
  app::AppOptions o;
  o.dataDir = dir;
  o.contentDir = HEELWELL_TEST_CONTENT_DIR;
  return app::AutoplayGameOptions(o);
}

void BM_AutoplayAllLevels(benchmark::State& state) {
  double gameSeconds = 0, wallSeconds = 0;
  int completed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDir();
    std::string error;
    std::unique_ptr<app::GameRuntime> game = app::GameRuntime::Create(Options(dir), &error);
    if (!game) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::FILE* quiet = std::fopen("/dev/null", "w");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const app::AutoplayReport report = app::PlayThrough(*game, app::AutoplayOptions{}, quiet);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gameSeconds += game->world().time().time;
    completed += report.completed();
    state.PauseTiming();
    std::fclose(quiet);
    game.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_s"] = gameSeconds / n;
  state.counters["wall_s"] = wallSeconds / n;
  state.counters["speedup"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["levels"] = completed / n;
}
BENCHMARK(BM_AutoplayAllLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

// From nothing to the splash on screen: store, sound recipes, services, world, the first scene
// loaded and drawn.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDir();
    state.ResumeTiming();
    std::string error;
    std::unique_ptr<app::GameRuntime> game = app::GameRuntime::Create(Options(dir), &error);
    if (!game) {
      state.SkipWithError(error.c_str());
      return;
    }
    game->Frame(true);
    state.PauseTiming();
    game.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void Goals() {
  bench::GoalAtMost("start to first frame, in-process", "BM_ColdStartToFirstFrame/iterations:5",
                    35);
}

}  // namespace

HEELWELL_BENCHMARK_MAIN_WITH_GOALS(Goals)
