/*
 * Turns play, stop and volume calls into commands for the audio thread and sums the voices into
 * soft-clipped stereo. Calls append to pending_ and update live_ at once, so IsPlaying can answer
 * before anything is mixed. Mix swaps the queue out, applies it in order to voices_ and mixes
 * outside the lock. Master volume and group gains skip the queue, being atomics that the audio
 * thread reads directly. Methods ending in Locked expect the caller to hold mutex_.
 */
#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace heelwell::engine {
namespace {

float ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return std::min(volume, 1.0f);
}

// Linear below the knee, then a tanh shoulder that never reaches past 1: loud overlaps get
// rounder instead of wrapping or cracking.
float SoftClip(float x) {
  const float magnitude = std::fabs(x);
  // NaN fails this comparison too, so it falls through to the next test, which turns it into
  // silence.
  if (magnitude <= Mixer::kSoftClipKnee) return x;
  if (std::isnan(x)) return 0.0f;
  constexpr float kRoom = 1.0f - Mixer::kSoftClipKnee;
  // The curve has slope 1 at the knee, so it joins the straight part without a corner. With the
  // knee at 0.8, an input of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.952.
  const float bent =
      Mixer::kSoftClipKnee + kRoom * std::tanh((magnitude - Mixer::kSoftClipKnee) / kRoom);
  return std::copysign(std::min(bent, 1.0f), x);
}

}  // namespace

// At least one slot, because ring positions are taken modulo trace_.size().
Mixer::Mixer(std::size_t traceCapacity) : trace_(std::max<std::size_t>(traceCapacity, 1)) {
  // Reserved up front so that the audio thread never allocates: names of the game's clips fit.
  for (MixerEvent& event : trace_) event.clip.reserve(32);
  voices_.reserve(kMaxVoices);
  pending_.reserve(256);
  applying_.reserve(256);
}

void Mixer::Push(const Command& command) {
  pending_.push_back(command);
}

VoiceId Mixer::Play(const AudioClip* clip, float volume, bool loop, SourceId source) {
  // An empty clip must not get through: looping, it would never advance in MixVoice, which would
  // then not return.
  if (clip == nullptr || clip->Frames() == 0) return kNoVoice;
  std::lock_guard lock(mutex_);
  const VoiceId id = nextVoice_++;
  // Listed before the audio thread has seen the voice, so IsPlaying is true as soon as Play
  // returns.
  live_.push_back({id, source});
  const auto known = sourceVolumes_.find(source);
  const float sourceVolume = known == sourceVolumes_.end() ? 1.0f : known->second;
  const auto group = sourceGroups_.find(source);
  // The source's volume and group travel with the command as they stand now; later changes are
  // queued behind it and reach the voice in order.
  Push({Command::Type::Play, loop, id, source, clip, ClampVolume(volume), sourceVolume,
        group == sourceGroups_.end() ? SoundGroup::Effects : group->second});
  return id;
}

void Mixer::Stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(live_.begin(), live_.end(),
                               [voice](const LiveVoice& live) { return live.id == voice; });
  if (it == live_.end()) return;
  live_.erase(it);
  Push({Command::Type::Stop, false, voice, kNoSource, nullptr, 0.0f, 0.0f});
}

void Mixer::StopSource(SourceId source) {
  std::lock_guard lock(mutex_);
  std::erase_if(live_, [source](const LiveVoice& live) { return live.source == source; });
  // Queue order limits the reach: a voice played on the source after this call comes behind the
  // command and survives it.
  Push({Command::Type::StopSource, false, kNoVoice, source, nullptr, 0.0f, 0.0f});
}

void Mixer::ForgetSource(SourceId source) {
  std::lock_guard lock(mutex_);
  std::erase_if(live_, [source](const LiveVoice& live) { return live.source == source; });
  sourceVolumes_.erase(source);
  sourceGroups_.erase(source);
  Push({Command::Type::StopSource, false, kNoVoice, source, nullptr, 0.0f, 0.0f});
}

void Mixer::SetVoiceVolume(VoiceId voice, float volume) {
  std::lock_guard lock(mutex_);
  if (std::none_of(live_.begin(), live_.end(),
                   [voice](const LiveVoice& live) { return live.id == voice; }))
    return;
  Push(
      {Command::Type::SetVoiceVolume, false, voice, kNoSource, nullptr, ClampVolume(volume), 0.0f});
}

void Mixer::SetSourceVolume(SourceId source, float volume) {
  std::lock_guard lock(mutex_);
  const float clamped = ClampVolume(volume);
  sourceVolumes_[source] = clamped;
  Push({Command::Type::SetSourceVolume, false, kNoVoice, source, nullptr, 0.0f, clamped});
}

float Mixer::SourceVolume(SourceId source) const {
  std::lock_guard lock(mutex_);
  const auto known = sourceVolumes_.find(source);
  return known == sourceVolumes_.end() ? 1.0f : known->second;
}

void Mixer::SetMasterVolume(float volume) {
  master_.store(ClampVolume(volume), std::memory_order_relaxed);
}

void Mixer::SetGroupGain(SoundGroup group, float gain) {
  groupGains_[static_cast<int>(group)].store(ClampVolume(gain), std::memory_order_relaxed);
}

float Mixer::GroupGain(SoundGroup group) const {
  return groupGains_[static_cast<int>(group)].load(std::memory_order_relaxed);
}

void Mixer::SetSourceGroup(SourceId source, SoundGroup group) {
  std::lock_guard lock(mutex_);
  sourceGroups_[source] = group;
  Push({Command::Type::SetSourceGroup, false, kNoVoice, source, nullptr, 0.0f, 0.0f, group});
}

SoundGroup Mixer::SourceGroup(SourceId source) const {
  std::lock_guard lock(mutex_);
  const auto known = sourceGroups_.find(source);
  return known == sourceGroups_.end() ? SoundGroup::Effects : known->second;
}

bool Mixer::IsPlaying(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return std::any_of(live_.begin(), live_.end(),
                     [voice](const LiveVoice& live) { return live.id == voice; });
}

bool Mixer::IsSourcePlaying(SourceId source) const {
  std::lock_guard lock(mutex_);
  return std::any_of(live_.begin(), live_.end(),
                     [source](const LiveVoice& live) { return live.source == source; });
}

int Mixer::PlayingVoiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(live_.size());
}

std::vector<MixerEvent> Mixer::Trace() const {
  std::lock_guard lock(mutex_);
  std::vector<MixerEvent> events;
  events.reserve(traceSize_);
  for (std::size_t i = 0; i < traceSize_; ++i)
    events.push_back(trace_[(traceHead_ + i) % trace_.size()]);
  return events;
}

void Mixer::ClearTrace() {
  std::lock_guard lock(mutex_);
  traceHead_ = 0;
  traceSize_ = 0;
}

// Writes into a ring. With 4 slots full and traceHead_ at 0, the next event overwrites slot 0 and
// the head moves to 1, so Trace then reads slots 1, 2, 3, 0.
void Mixer::RecordLocked(MixerEvent::Kind kind, MixerEvent::Reason reason, const Voice& voice,
                         std::uint64_t frame) {
  std::size_t slot;
  if (traceSize_ < trace_.size()) {
    slot = (traceHead_ + traceSize_) % trace_.size();
    ++traceSize_;
  } else {
    slot = traceHead_;  // full: the oldest event makes room
    traceHead_ = (traceHead_ + 1) % trace_.size();
  }
  MixerEvent& event = trace_[slot];
  event.kind = kind;
  event.reason = reason;
  event.voice = voice.id;
  event.source = voice.source;
  event.clip.assign(voice.clip->name());
  event.loop = voice.loop;
  event.frame = frame;
}

void Mixer::ForgetLiveLocked(VoiceId voice) {
  const auto it = std::find_if(live_.begin(), live_.end(),
                               [voice](const LiveVoice& live) { return live.id == voice; });
  if (it != live_.end()) live_.erase(it);
}

void Mixer::StartVoiceLocked(const Command& command) {
  if (voices_.size() >= static_cast<std::size_t>(kMaxVoices)) {
    // Voices are kept in start order, so the first one-shot is the oldest.
    auto victim = std::find_if(voices_.begin(), voices_.end(),
                               [](const Voice& voice) { return !voice.loop; });
    if (victim == voices_.end()) victim = voices_.begin();
    RecordLocked(MixerEvent::Kind::Stopped, MixerEvent::Reason::Stolen, *victim, FramesMixed());
    // No call asked for this stop, so live_ is corrected here; otherwise IsPlaying would stay true
    // for a voice that is gone.
    ForgetLiveLocked(victim->id);
    voices_.erase(victim);
  }
  const AudioClip& clip = *command.clip;
  const float gain =
      MasterVolume() * GroupGain(command.group) * command.sourceVolume * command.volume;
  Voice voice{};
  voice.id = command.voice;
  voice.source = command.source;
  voice.clip = &clip;
  voice.samples = clip.Ready() ? clip.Samples().data() : nullptr;
  voice.frames = clip.Frames();
  voice.channels = clip.Channels();
  voice.loop = command.loop;
  voice.volume = command.volume;
  voice.sourceVolume = command.sourceVolume;
  voice.group = command.group;
  voice.gain = gain;  // a new sound starts at its volume: its clip begins at its own start
  voice.target = gain;
  voices_.push_back(voice);
  RecordLocked(MixerEvent::Kind::Started, MixerEvent::Reason::None, voices_.back(), FramesMixed());
}

void Mixer::StopVoicesLocked(SourceId source, VoiceId voiceId, MixerEvent::Reason reason) {
  // The reason also picks the match: by source for SourceStopped, by voice id otherwise, with the
  // other argument ignored. live_ needs no change, since the call that queued the stop has already
  // updated it.
  const bool bySource = reason == MixerEvent::Reason::SourceStopped;
  std::erase_if(voices_, [&](const Voice& voice) {
    const bool hit = bySource ? voice.source == source : voice.id == voiceId;
    if (hit) RecordLocked(MixerEvent::Kind::Stopped, reason, voice, FramesMixed());
    return hit;
  });
}

void Mixer::ApplyLocked(const Command& command) {
  switch (command.type) {
    case Command::Type::Play:
      StartVoiceLocked(command);
      break;
    case Command::Type::Stop:
      StopVoicesLocked(kNoSource, command.voice, MixerEvent::Reason::Stopped);
      break;
    case Command::Type::StopSource:
      StopVoicesLocked(command.source, kNoVoice, MixerEvent::Reason::SourceStopped);
      break;
    // The cases that set a value store only the new factor; Mix works out the resulting target
    // afterwards and starts the glide.
    case Command::Type::SetVoiceVolume:
      for (Voice& voice : voices_)
        if (voice.id == command.voice) voice.volume = command.volume;
      break;
    case Command::Type::SetSourceVolume:
      for (Voice& voice : voices_)
        if (voice.source == command.source) voice.sourceVolume = command.sourceVolume;
      break;
    case Command::Type::SetSourceGroup:
      for (Voice& voice : voices_)
        if (voice.source == command.source) voice.group = command.group;
      break;
  }
}

void Mixer::MixVoice(Voice& voice, float* out, int frames, std::uint64_t blockStart) {
  int done = 0;
  while (done < frames) {
    // A run ends at the block's end or the clip's, whichever is nearer. A looping clip of 300
    // frames at position 200 fills a block of 512 in runs of 100, 300 and 112.
    const int run =
        static_cast<int>(std::min<std::int64_t>(frames - done, voice.frames - voice.position));
    const float* in = voice.samples + voice.position * voice.channels;
    float* dst = out + static_cast<std::ptrdiff_t>(done) * kOutputChannels;
    int i = 0;
    // The glide, frame by frame, so its course does not depend on how the output is split.
    const int glide = std::min(run, voice.glideLeft);
    for (; i < glide; ++i) {
      voice.gain += voice.step;
      const float left = in[i * voice.channels] * voice.gain;
      // The offset channels - 1 is 0 for mono, which repeats the one sample on the right, and 1
      // for stereo.
      const float right = in[i * voice.channels + voice.channels - 1] * voice.gain;
      dst[2 * i] += left;
      dst[2 * i + 1] += right;
    }
    voice.glideLeft -= glide;
    // Repeated adding can leave a rounding error; landing on the exact target makes a faded-out
    // voice truly 0 for the test below.
    if (glide > 0 && voice.glideLeft == 0) voice.gain = voice.target;
    const float gain = voice.gain;
    // A silent voice skips the sums but still moves on, so it is at the right place when its
    // volume returns.
    if (gain != 0.0f) {
      if (voice.channels == 1) {
        for (; i < run; ++i) {
          const float sample = in[i] * gain;
          dst[2 * i] += sample;
          dst[2 * i + 1] += sample;
        }
      } else {
        for (; i < run; ++i) {
          dst[2 * i] += in[2 * i] * gain;
          dst[2 * i + 1] += in[2 * i + 1] * gain;
        }
      }
    }
    voice.position += run;
    done += run;
    // Handled as soon as the end is reached, so a voice never starts a run with nothing left to
    // read.
    if (voice.position == voice.frames) {
      if (voice.loop) {
        voice.position = 0;
      } else {
        voice.ended = true;
        // For a block starting at frame 1000, a one-shot with 200 frames left gets 1200.
        voice.endFrame = blockStart + static_cast<std::uint64_t>(done);
        return;
      }
    }
  }
}

void Mixer::Mix(float* interleavedStereo, int frames) {
  if (frames <= 0) return;
  const std::size_t count = static_cast<std::size_t>(frames) * kOutputChannels;
  // MixVoice adds to the buffer, so it must start from silence.
  std::fill(interleavedStereo, interleavedStereo + count, 0.0f);

  {
    std::lock_guard lock(mutex_);
    // The audio thread's spare vector (empty, capacity kept) becomes the new queue.
    applying_.swap(pending_);
    for (const Command& command : applying_) ApplyLocked(command);
  }
  applying_.clear();

  const float master = MasterVolume();
  float groups[kSoundGroupCount];
  for (int g = 0; g < kSoundGroupCount; ++g)
    groups[g] = master * groupGains_[g].load(std::memory_order_relaxed);
  const std::uint64_t blockStart = FramesMixed();
  bool anyEnded = false;
  const bool waits = waitsForClips_.load(std::memory_order_relaxed);
  for (Voice& voice : voices_) {
    if (voice.samples == nullptr) {
      // Its clip is still being made: it starts from its beginning once it is.
      if (!voice.clip->Ready() && !waits) continue;
      voice.samples = voice.clip->Samples().data();
    }
    const float target = groups[static_cast<int>(voice.group)] * voice.sourceVolume * voice.volume;
    // Compared with the target rather than the current gain, so a glide under way is not restarted
    // by each block. A new target sets off from the gain reached so far: from 1.0 to 0.5 the step
    // is -0.5 / 256, about -0.00195.
    if (target != voice.target) {
      voice.target = target;
      voice.glideLeft = kGlideFrames;
      voice.step = (target - voice.gain) / static_cast<float>(kGlideFrames);
    }
    MixVoice(voice, interleavedStereo, frames, blockStart);
    anyEnded = anyEnded || voice.ended;
  }
  for (std::size_t i = 0; i < count; ++i) interleavedStereo[i] = SoftClip(interleavedStereo[i]);

  // The trace and live_ are shared with other threads, so the lock is needed again, but only when
  // something ended.
  if (anyEnded) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [this](const Voice& voice) {
      if (!voice.ended) return false;
      RecordLocked(MixerEvent::Kind::Stopped, MixerEvent::Reason::Ended, voice, voice.endFrame);
      // A call may have stopped this voice during the mixing; it is then already off live_ and
      // nothing is found.
      ForgetLiveLocked(voice.id);
      return true;
    });
  }
  // Advanced last, so that events recorded while the commands are applied carry the frame at which
  // this block starts.
  framesMixed_.store(blockStart + static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace heelwell::engine
