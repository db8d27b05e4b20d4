// What the flight recorder costs the running game: a frame's record (its step length and pointer),
// and the state digest every 60 frames (taken from the whole world, compared with the one before,
// compressed and flushed to the file), in the menu and in a level. Between two digests the game
// plays 60 frames (not measured), so every digest has changes to write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/recording/session_recording.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/replay/state_digest.hpp"
#include "support/goals.hpp"
#include "support/headless_game.hpp"

namespace {

using namespace heelwell;
namespace fs = std::filesystem;

struct Recording {
  testing::ScratchDir dir{"heelwell-bench"};
  std::unique_ptr<app::SessionWriter> writer;
  Recording() {
    std::string error;
    writer = app::SessionWriter::Create(dir.path() / "bench.hwrec", app::SessionHeader{}, &error);
  }
};

// The game in `scene` (1 the menu, 2 a level), settled.
std::unique_ptr<testing::HeadlessGame> GameIn(int scene) {
  auto game = std::make_unique<testing::HeadlessGame>();
  if (!game->made()) return nullptr;
  game->Play(3);
  (*game)->world().scenes().LoadScene(scene);
  game->Play(2);
  return game;
}

void BM_FrameRecord(benchmark::State& state) {
  Recording recording;
  app::RecordedFrame frame;
  frame.dt = 1 / 60.0f;
  float x = 0;
  for (auto _ : state) {
    frame.pointer = app::PointerSample{x += 1, 480, true};
    recording.writer->AddFrame(frame);
  }
}
BENCHMARK(BM_FrameRecord);

void BM_Digest(benchmark::State& state) {
  std::unique_ptr<testing::HeadlessGame> game = GameIn(static_cast<int>(state.range(0)));
  if (!game) {
    state.SkipWithError("the game could not start");
    return;
  }
  Recording recording;
  engine::StateDigest digest;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 60; ++i) (*game)->Frame();
    state.ResumeTiming();
    digest.Capture((*game)->world());
    recording.writer->AddCheckpoint(digest);
  }
  state.counters["entries"] = static_cast<double>(digest.size());
}
BENCHMARK(BM_Digest)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void Goals() {
  // A frame at 60 Hz has 16.7 ms; the recorder may take a small part of the one with a digest.
  bench::GoalAtMost("a frame's record", "BM_FrameRecord", 0.01);
  bench::GoalAtMost("the digest in the menu", "BM_Digest/1", 2);
  bench::GoalAtMost("the digest in a level", "BM_Digest/2", 2);
}

}  // namespace

HEELWELL_BENCHMARK_MAIN_WITH_GOALS(Goals)
