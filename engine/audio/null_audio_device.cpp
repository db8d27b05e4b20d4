/*
 * Drives a Mixer by hand: Start attaches one and makes it wait for clips, Advance mixes the
 * requested frames on the calling thread, and Stop undoes both.
 */
#include "engine/audio/null_audio_device.hpp"

#include <algorithm>

#include "engine/audio/mixer.hpp"

namespace heelwell::engine {

void NullAudioDevice::Start(Mixer& mixer) {
  mixer_ = &mixer;
  mixer_->SetWaitsForClips(true);
}

void NullAudioDevice::Stop() {
  if (mixer_ != nullptr) mixer_->SetWaitsForClips(false);
  mixer_ = nullptr;
}

std::span<const float> NullAudioDevice::Advance(int frames) {
  frames = std::max(frames, 0);
  output_.assign(static_cast<std::size_t>(frames) * Mixer::kOutputChannels, 0.0f);
  if (mixer_ == nullptr) return output_;
  for (int done = 0; done < frames; done += kBlockFrames) {
    // The last block may be short: 1200 frames mix as 512, 512 and 176.
    const int block = std::min(kBlockFrames, frames - done);
    mixer_->Mix(output_.data() + static_cast<std::ptrdiff_t>(done) * Mixer::kOutputChannels, block);
  }
  return output_;
}

}  // namespace heelwell::engine
