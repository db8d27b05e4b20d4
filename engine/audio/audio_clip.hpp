#pragma once
// A sound the game can play: immutable float PCM at the mixer's rate, mono or interleaved stereo.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/assets.hpp"

namespace heelwell::engine {

class AudioClip : public Asset {
 public:
  static constexpr const char* kTypeName = "AudioClip";
  static constexpr int kSampleRate = 44100;

  // `samples` holds frames * channels finite values; channels is 1 or 2. Throws
  // std::invalid_argument otherwise, naming the clip.
  AudioClip(std::string name, int channels, std::vector<float> samples);

  int Channels() const { return channels_; }
  std::int64_t Frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
  double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
  // Interleaved when stereo. Never changes after construction, so the audio thread reads it freely.
  std::span<const float> Samples() const { return samples_; }

 private:
  int channels_;
  std::vector<float> samples_;
};

}  // namespace heelwell::engine
