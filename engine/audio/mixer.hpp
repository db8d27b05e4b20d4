#pragma once
// The game's float mixer: voices playing clips, grouped by audio source, under one master volume.
// Every source also belongs to a sound group (music or effects) whose gain scales it on top of
// the master volume, so that music and effects can be set apart; both groups start at 1.
//
// Threads: every method except Mix may be called from any thread (the game calls from its main
// thread); Mix runs on the audio device's thread. Calls never touch the voices directly: they
// append a command to a queue under a short mutex, and Mix takes the whole queue under the same
// mutex, applies it and lets go before it mixes a single sample. So the lock is only ever held for
// a queue swap or a few bookkeeping steps, never while mixing, and the audio thread allocates
// nothing. A mutex was chosen over a lock-free ring because the main thread also needs a
// consistent answer to IsPlaying (a one-shot ends on the audio thread) and the trace; both share
// that lock, and its hold times are a few microseconds.
//
// Output is deterministic: the same commands before the same frames give the same samples however
// the device splits the output into blocks (volume glides and clip ends are counted in frames).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace heelwell::engine {

using VoiceId = std::uint64_t;
using SourceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;
// Voices played without an audio source belong to this group.
inline constexpr SourceId kNoSource = 0;

// What a source plays, for the gain of its group: every source is an effect unless it is put in
// the music group.
enum class SoundGroup : std::uint8_t { Effects = 0, Music = 1 };
inline constexpr int kSoundGroupCount = 2;

// One line of the mixer's trace: what started and stopped being heard, and when.
struct MixerEvent {
  enum class Kind : std::uint8_t { Started, Stopped };
  enum class Reason : std::uint8_t {
    None,           // a Started event
    Ended,          // a one-shot reached the end of its clip
    Stopped,        // Stop(voice)
    SourceStopped,  // StopSource or ForgetSource of its source
    Stolen,         // every voice was busy and a newer sound took this one's place
  };
  Kind kind = Kind::Started;
  Reason reason = Reason::None;
  VoiceId voice = kNoVoice;
  SourceId source = kNoSource;
  std::string clip;
  bool loop = false;
  // Output frame (since the mixer was made) at which it happened.
  std::uint64_t frame = 0;
};

class Mixer {
 public:
  static constexpr int kSampleRate = AudioClip::kSampleRate;
  static constexpr int kOutputChannels = 2;
  // More sounds at once than the game ever makes; a further one replaces the oldest one-shot.
  static constexpr int kMaxVoices = 64;
  // Volume changes glide over this many frames (about 6 ms) so that switching sound off or on,
  // or lowering the music, does not click.
  static constexpr int kGlideFrames = 256;
  // The mixed signal passes unchanged below this level and is bent smoothly towards 1 above it.
  static constexpr float kSoftClipKnee = 0.8f;
  static constexpr std::size_t kDefaultTraceCapacity = 1024;

  // The trace keeps the latest `traceCapacity` events.
  explicit Mixer(std::size_t traceCapacity = kDefaultTraceCapacity);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts `clip` at `volume` (clamped to [0, 1]) on `source`; a looping voice repeats until
  // stopped. The clip must outlive the voice. A null or empty clip plays nothing: kNoVoice. A
  // clip whose samples are not made yet (AudioClip::Ready) is held at its start until they are,
  // unless the mixer waits for clips (SetWaitsForClips), when Mix makes or waits for them.
  VoiceId Play(const AudioClip* clip, float volume, bool loop, SourceId source);
  void Stop(VoiceId voice);
  // Silences every voice of the source: its own clip and all its one-shots.
  void StopSource(SourceId source);
  // Stops the source and forgets its volume (the source is gone).
  void ForgetSource(SourceId source);
  void SetVoiceVolume(VoiceId voice, float volume);
  // Scales every voice of the source, present and future (default 1).
  void SetSourceVolume(SourceId source, float volume);
  float SourceVolume(SourceId source) const;
  // The listener volume: scales every source. Clamped to [0, 1].
  void SetMasterVolume(float volume);
  float MasterVolume() const { return master_.load(std::memory_order_relaxed); }
  // The gain of a group, on top of the master volume. Clamped to [0, 1]; glides like the others.
  void SetGroupGain(SoundGroup group, float gain);
  float GroupGain(SoundGroup group) const;
  // Puts the source, and every voice it plays now and later, in `group` (default Effects).
  void SetSourceGroup(SourceId source, SoundGroup group);
  SoundGroup SourceGroup(SourceId source) const;

  // True from Play until the voice is stopped or, for a one-shot, has been mixed to its end.
  bool IsPlaying(VoiceId voice) const;
  bool IsSourcePlaying(SourceId source) const;
  int PlayingVoiceCount() const;

  // Whether Mix waits for a clip that is not made yet: yes for a device that mixes on the game's
  // thread on demand (so its output is the same however fast the clips are made); never for a
  // real-time device, whose thread must not wait.
  void SetWaitsForClips(bool waits) { waitsForClips_.store(waits, std::memory_order_relaxed); }

  // Audio thread: fills `frames` frames of interleaved stereo in [-1, 1].
  void Mix(float* interleavedStereo, int frames);
  std::uint64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }

  // Oldest first.
  std::vector<MixerEvent> Trace() const;
  void ClearTrace();

 private:
  struct Command {
    enum class Type : std::uint8_t {
      Play,
      Stop,
      StopSource,
      SetVoiceVolume,
      SetSourceVolume,
      SetSourceGroup
    };
    Type type;
    bool loop;
    VoiceId voice;
    SourceId source;
    const AudioClip* clip;
    float volume;
    float sourceVolume;
    SoundGroup group = SoundGroup::Effects;
  };
  struct Voice {
    VoiceId id;
    SourceId source;
    const AudioClip* clip;
    const float* samples;  // null until the clip is made
    std::int64_t frames;
    int channels;
    bool loop;
    bool ended;
    std::int64_t position;
    float volume;
    float sourceVolume;
    SoundGroup group;
    float gain;    // applied to the last mixed frame
    float target;  // where the glide is heading
    float step;
    int glideLeft;
    std::uint64_t endFrame;
  };
  struct LiveVoice {
    VoiceId id;
    SourceId source;
  };

  void Push(const Command& command);
  void ApplyLocked(const Command& command);
  void StartVoiceLocked(const Command& command);
  void StopVoicesLocked(SourceId source, VoiceId voice, MixerEvent::Reason reason);
  void ForgetLiveLocked(VoiceId voice);
  void RecordLocked(MixerEvent::Kind kind, MixerEvent::Reason reason, const Voice& voice,
                    std::uint64_t frame);
  static void MixVoice(Voice& voice, float* out, int frames, std::uint64_t blockStart);

  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<Command> pending_;
  std::vector<LiveVoice> live_;
  std::unordered_map<SourceId, float> sourceVolumes_;
  std::unordered_map<SourceId, SoundGroup> sourceGroups_;
  VoiceId nextVoice_ = 1;
  std::vector<MixerEvent> trace_;
  std::size_t traceHead_ = 0;
  std::size_t traceSize_ = 0;

  // Audio thread only.
  std::vector<Command> applying_;
  std::vector<Voice> voices_;

  std::atomic<float> master_{1.0f};
  std::atomic<float> groupGains_[kSoundGroupCount] = {1.0f, 1.0f};
  std::atomic<std::uint64_t> framesMixed_{0};
  std::atomic<bool> waitsForClips_{false};
};

}  // namespace heelwell::engine
