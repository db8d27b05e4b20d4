/*
 * Checks a clip's samples once, at construction, so later readers can rely on whole frames of
 * finite values.
 */
#include "engine/audio/audio_clip.hpp"

#include <cmath>
#include <stdexcept>

#include "engine/util/log.hpp"

namespace heelwell::engine {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : Asset(std::move(name)), channels_(channels), samples_(std::move(samples)) {
  // Must come before the frame check, which would otherwise divide by a channel count of 0.
  // Messages use this->name() because the parameter has been moved from.
  if (channels_ != 1 && channels_ != 2)
    throw std::invalid_argument(
        Str("audio clip \"", this->name(), "\": ", channels_, " channels (expected 1 or 2)"));
  if (samples_.size() % static_cast<size_t>(channels_) != 0)
    throw std::invalid_argument(Str("audio clip \"", this->name(), "\": ", samples_.size(),
                                    " samples is not a whole number of stereo frames"));
  for (float sample : samples_)
    if (!std::isfinite(sample))
      throw std::invalid_argument(Str("audio clip \"", this->name(), "\": a sample is not finite"));
}

}  // namespace heelwell::engine
