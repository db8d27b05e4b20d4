#pragma once
// A sound the game can play: immutable float PCM at the mixer's rate, mono or interleaved stereo.
// A clip may also be made later: its name, channels and length are known at once and its samples
// are rendered the first time something needs them (MakeSamples), so that a sound nobody plays
// costs nothing and one played later costs nothing at start-up.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/assets.hpp"

namespace heelwell::engine {

class AudioClip : public Asset {
 public:
  static constexpr const char* kTypeName = "AudioClip";
  static constexpr int kSampleRate = 44100;
  // Renders the samples of a clip made later: `frames` * `channels` values. May throw; see
  // MakeSamples.
  using SampleMaker = std::function<std::vector<float>()>;

  // `samples` holds frames * channels finite values; channels is 1 or 2. Throws
  // std::invalid_argument otherwise, naming the clip.
  AudioClip(std::string name, int channels, std::vector<float> samples);
  // A clip made later, `frames` long. Throws std::invalid_argument for other than 1 or 2
  // channels or a negative length.
  AudioClip(std::string name, int channels, std::int64_t frames, SampleMaker make);

  int Channels() const { return channels_; }
  std::int64_t Frames() const { return frames_; }
  double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
  // The samples are there: any thread may read Samples() without waiting.
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Renders the samples if they are not there yet; any thread, once: a second caller waits for
  // the first. A maker that fails with a std::runtime_error (a sound that comes out silent), or
  // renders the wrong number of samples or a value that is not finite, is logged and the clip
  // stays silent at its length. Any other exception (making was called off) leaves the clip
  // unmade and passes on.
  void MakeSamples() const;
  // Interleaved when stereo; made first if need be (see MakeSamples). Never changes once made,
  // so the audio thread reads it freely.
  std::span<const float> Samples() const {
    if (!Ready()) MakeSamples();
    return samples_;
  }

 private:
  int channels_;
  std::int64_t frames_;
  SampleMaker make_;
  mutable std::vector<float> samples_;
  // Held while the samples are made: a second caller waits for the first.
  mutable std::mutex making_;
  mutable std::atomic<bool> ready_{false};
};

}  // namespace heelwell::engine
