#pragma once
// Small clips whose samples are easy to predict, for the mixer and audio system tests.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace heelwell::engine::testing {

// A mono clip holding `value` for `frames` frames.
inline std::unique_ptr<AudioClip> ConstantClip(std::string name, float value, int frames) {
  return std::make_unique<AudioClip>(std::move(name), 1,
                                     std::vector<float>(static_cast<size_t>(frames), value));
}

// A mono clip counting 1, 2, 3 ... times `step`, so every position can be told apart.
inline std::unique_ptr<AudioClip> RampClip(std::string name, float step, int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) samples.push_back(step * static_cast<float>(i + 1));
  return std::make_unique<AudioClip>(std::move(name), 1, std::move(samples));
}

// Interleaved stereo sample of frame `frame`, channel `channel`.
inline float At(std::span<const float> stereo, int frame, int channel = 0) {
  return stereo[static_cast<size_t>(frame) * 2 + static_cast<size_t>(channel)];
}

}  // namespace heelwell::engine::testing
