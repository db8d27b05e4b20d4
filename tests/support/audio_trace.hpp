#pragma once
// Reading what was heard from the mixer's trace and output, for tests of anything that makes sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/mixer.hpp"

namespace heelwell::testing {

// Sounds started from trace event `fromEvent` on, in start order: "clip" for a sound played
// once, "clip~" for a looping one.
inline std::vector<std::string> HeardClips(const engine::Mixer& mixer, size_t fromEvent = 0) {
  std::vector<std::string> heard;
  const std::vector<engine::MixerEvent> trace = mixer.Trace();
  for (size_t i = fromEvent; i < trace.size(); ++i)
    if (trace[i].kind == engine::MixerEvent::Kind::Started)
      heard.push_back(trace[i].clip + (trace[i].loop ? "~" : ""));
  return heard;
}

// Sounds started and not yet stopped or ended, in start order, written as HeardClips writes them.
inline std::vector<std::string> SoundingClips(const engine::Mixer& mixer) {
  std::vector<engine::MixerEvent> started;
  for (const engine::MixerEvent& e : mixer.Trace()) {
    if (e.kind == engine::MixerEvent::Kind::Started)
      started.push_back(e);
    else
      std::erase_if(started, [&](const engine::MixerEvent& s) { return s.voice == e.voice; });
  }
  std::vector<std::string> sounding;
  for (const auto& s : started) sounding.push_back(s.clip + (s.loop ? "~" : ""));
  return sounding;
}

// Trace events about `clip`, oldest first.
inline std::vector<engine::MixerEvent> EventsOf(const engine::Mixer& mixer, std::string_view clip) {
  std::vector<engine::MixerEvent> events;
  for (const engine::MixerEvent& e : mixer.Trace())
    if (e.clip == clip) events.push_back(e);
  return events;
}

inline float Peak(std::span<const float> samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// The gain at which `clip` is heard in `output` (interleaved stereo whose first frame is the
// mixer's frame `firstFrame`), given that the clip started at frame `startFrame` and nothing else
// plays: the least-squares fit of output against the clip's own samples.
inline float GainOf(std::span<const float> output, std::uint64_t firstFrame,
                    const engine::AudioClip& clip, std::uint64_t startFrame) {
  const std::span<const float> in = clip.Samples();
  const int channels = clip.Channels();
  double dot = 0, norm = 0;
  for (size_t f = 0; f < output.size() / 2; ++f) {
    const std::uint64_t frame = firstFrame + f;
    if (frame < startFrame) continue;
    const auto at =
        static_cast<size_t>((frame - startFrame) % static_cast<std::uint64_t>(clip.Frames()));
    for (int ch = 0; ch < 2; ++ch) {
      const float c =
          in[at * static_cast<size_t>(channels) + static_cast<size_t>(std::min(ch, channels - 1))];
      dot += static_cast<double>(output[f * 2 + static_cast<size_t>(ch)]) * c;
      norm += static_cast<double>(c) * c;
    }
  }
  return norm > 0 ? static_cast<float>(dot / norm) : 0.0f;
}

// GainOf for the latest start of `clip`, over `lastOutput`, the block the mixer mixed last.
inline float GainInLastBlock(const engine::Mixer& mixer, std::span<const float> lastOutput,
                             const engine::AudioClip& clip) {
  std::uint64_t start = 0;
  for (const engine::MixerEvent& e : EventsOf(mixer, clip.name()))
    if (e.kind == engine::MixerEvent::Kind::Started) start = e.frame;
  return GainOf(lastOutput, mixer.FramesMixed() - lastOutput.size() / 2, clip, start);
}

}  // namespace heelwell::testing
