// How long the mixer takes for a second of busy sound, and the start-up synthesis of every sound.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/audio/mixer.hpp"
#include "engine/audio/sound_synthesizer.hpp"

namespace {

using heelwell::engine::AudioClip;
using heelwell::engine::Mixer;

const std::filesystem::path kRecipes =
    std::filesystem::path(HEELWELL_TEST_CONTENT_DIR) / "sounds" / "sounds.json";

// 32 voices of the game's own sounds, looping so that all 32 play the whole second, mixed in
// blocks of a typical sound card callback. Goal: at most 5 ms per second of output.
void BM_MixOneSecondOf32Voices(benchmark::State& state) {
  const auto clips = heelwell::engine::SynthesizeAll(kRecipes);
  const int blockFrames = static_cast<int>(state.range(0));
  Mixer mixer;
  for (int i = 0; i < 32; ++i) {
    const AudioClip* clip = clips[static_cast<size_t>(i) % clips.size()].get();
    mixer.Play(clip, 0.3f, true, static_cast<heelwell::engine::SourceId>(1 + i % 4));
  }
  std::vector<float> block(static_cast<size_t>(blockFrames) * Mixer::kOutputChannels);
  for (auto _ : state) {
    for (int done = 0; done < Mixer::kSampleRate; done += blockFrames) {
      mixer.Mix(block.data(), std::min(blockFrames, Mixer::kSampleRate - done));
      benchmark::DoNotOptimize(block.data());
    }
  }
  state.counters["voices"] = static_cast<double>(mixer.PlayingVoiceCount());
}
BENCHMARK(BM_MixOneSecondOf32Voices)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Every sound of the game from its recipe, as at start-up. Goal: under 50 ms.
void BM_SynthesizeAllSounds(benchmark::State& state) {
  size_t frames = 0;
  for (auto _ : state) {
    const auto clips = heelwell::engine::SynthesizeAll(kRecipes);
    frames = 0;
    for (const auto& clip : clips) frames += static_cast<size_t>(clip->Frames());
    benchmark::DoNotOptimize(clips.data());
  }
  state.counters["seconds_of_sound"] = static_cast<double>(frames) / Mixer::kSampleRate;
}
BENCHMARK(BM_SynthesizeAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
