#pragma once
// The device of headless runs and tests: mixes only when told to, into a buffer that can be read.
#include <span>
#include <vector>

#include "engine/audio/audio_device.hpp"

namespace heelwell::engine {

class NullAudioDevice : public AudioDevice {
 public:
  // Mix blocks as a sound card's callback would hand them out; the output does not depend on it.
  static constexpr int kBlockFrames = 512;

  // Mixing on the caller's thread, it waits for clips still being made (Mixer::SetWaitsForClips).
  void Start(Mixer& mixer) override;
  void Stop() override;
  bool Running() const { return mixer_ != nullptr; }

  // Mixes the next `frames` frames on the calling thread and keeps them as Output(); headless
  // runs call it once per frame with the frame's share of a second. Silence when not started.
  std::span<const float> Advance(int frames);
  // Interleaved stereo of the last Advance (only that one, so a long run does not grow it).
  std::span<const float> Output() const { return output_; }

 private:
  Mixer* mixer_ = nullptr;
  std::vector<float> output_;
};

}  // namespace heelwell::engine
