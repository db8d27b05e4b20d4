/*
 * Samples are either checked and stored at construction or rendered by a maker on first need. In
 * both cases the ready flag is set last, with release order, and Ready() reads it with acquire
 * order, so a thread that sees it set also sees the finished samples. They are not written again
 * after that, which is why reading them takes no lock.
 */
#include "engine/audio/audio_clip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

void CheckChannels(const AudioClip& clip, int channels) {
  if (channels != 1 && channels != 2)
    throw std::invalid_argument(
        Str("audio clip \"", clip.name(), "\": ", channels, " channels (expected 1 or 2)"));
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : Asset(std::move(name)), channels_(channels), frames_(0), samples_(std::move(samples)) {
  // This must come before the modulo below, which would divide by zero for a clip with no
  // channels.
  CheckChannels(*this, channels_);
  if (samples_.size() % static_cast<size_t>(channels_) != 0)
    throw std::invalid_argument(Str("audio clip \"", this->name(), "\": ", samples_.size(),
                                    " samples is not a whole number of stereo frames"));
  for (float sample : samples_)
    if (!std::isfinite(sample))
      throw std::invalid_argument(Str("audio clip \"", this->name(), "\": a sample is not finite"));
  // 88200 stereo values make 44100 frames, one second at kSampleRate.
  frames_ = static_cast<std::int64_t>(samples_.size()) / channels_;
  ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int channels, std::int64_t frames, SampleMaker make)
    : Asset(std::move(name)), channels_(channels), frames_(frames), make_(std::move(make)) {
  CheckChannels(*this, channels_);
  if (frames_ < 0 || !make_)
    throw std::invalid_argument(Str("audio clip \"", this->name(), "\": no length or no maker"));
}

void AudioClip::MakeSamples() const {
  if (Ready()) return;
  // A mutex rather than std::call_once: a maker that is called off throws, and call_once is not
  // left in a state every threading library can take up again after an exception.
  const std::lock_guard lock(making_);
  // Checked again under the lock: a caller that waited here finds the samples made by the one
  // before it.
  if (Ready()) return;
  const auto expected = static_cast<size_t>(frames_) * static_cast<size_t>(channels_);
  std::vector<float> made;
  try {
    // Other exceptions leave through the lock guard with the ready flag still unset, so the next
    // caller tries again.
    made = make_();
  } catch (const std::runtime_error& error) {
    Log::Error(error.what());
    // Silence of the expected size also passes the check below, so a failed maker is logged once,
    // not twice.
    made.assign(expected, 0.0f);
  }
  if (made.size() != expected ||
      !std::all_of(made.begin(), made.end(), [](float s) { return std::isfinite(s); })) {
    Log::Error(Str("audio clip \"", name(), "\": made ", made.size(), " samples, expected ",
                   expected, " finite ones; it stays silent"));
    made.assign(expected, 0.0f);
  }
  samples_ = std::move(made);
  ready_.store(true, std::memory_order_release);
}

}  // namespace heelwell::engine
