#pragma once
// The game's sound: the mixer, the clips by name, the output device and the audio sources that
// components play through. Main thread only (the mixer itself is what the device thread sees).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/audio/mixer.hpp"

namespace heelwell::engine {

class AudioSystem {
 public:
  AudioSystem();
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mixer& GetMixer() { return mixer_; }
  const Mixer& GetMixer() const { return mixer_; }

  // --- Clips. The system owns them until it is destroyed, so voices never outlive a clip.
  // Throws std::invalid_argument for a null clip, an empty name or a name already taken.
  const AudioClip& AddClip(std::unique_ptr<AudioClip> clip);
  void AddClips(std::vector<std::unique_ptr<AudioClip>> clips);
  // Reads and checks every recipe of the file (ParseSoundRecipes' errors pass on, and a name
  // already taken throws as AddClip does). Each becomes a clip made later: found at once, its
  // samples synthesised when it is first played, so start-up makes only the sounds it plays and
  // looking a sound up costs nothing. A sound that comes out silent is logged when it is made and
  // plays silence (--check-content synthesises every sound and fails on it).
  void LoadRecipes(const std::filesystem::path& recipesFile);
  const AudioClip* FindClip(std::string_view name) const;
  std::vector<std::string> ClipNames() const;
  // How many of the clips held have their samples made.
  std::size_t MadeClipCount() const;
  // From now on a clip first played is synthesised on a worker thread of the system's own rather
  // than by the caller of Play, so playing never waits for it. The mixer starts such a voice once
  // its clip is made; a device that mixes on the game's thread (NullAudioDevice: headless runs,
  // tests) waits for it instead, so what is heard never depends on the worker's speed. Without
  // it (the default, and the page, which has no threads) Play makes the clip before it starts.
  void MakeSoundsOnAWorker();

  // --- Output. Stops any earlier device and starts this one. If it cannot start, the error is
  // logged, the game goes on silent (voices still start and end as if heard) and false returns.
  bool UseDevice(std::unique_ptr<AudioDevice> device);
  void StopDevice();
  AudioDevice* Device() { return device_.get(); }

  // --- The listener volume, governing every source.
  float MasterVolume() const { return mixer_.MasterVolume(); }
  void SetMasterVolume(float volume) { mixer_.SetMasterVolume(volume); }
  // --- The gain of the music or of the effects, on top of the listener volume.
  float GroupGain(SoundGroup group) const { return mixer_.GroupGain(group); }
  void SetGroupGain(SoundGroup group, float gain) { mixer_.SetGroupGain(group, gain); }

  // --- Audio sources: a volume, an own clip and any number of overlapping one-shots.
  SourceId CreateSource();
  // Silences the source and forgets it.
  void DestroySource(SourceId source);
  // Plays `clip` as the source's own clip, replacing (stopping) the previous own clip; one-shots
  // keep playing. `volume` scales this clip on top of the source volume.
  void Play(SourceId source, const AudioClip* clip, bool loop, float volume = 1.0f);
  // An extra sound on the source that overlaps everything else it plays.
  VoiceId PlayOneShot(SourceId source, const AudioClip* clip, float volume = 1.0f);
  // Silences the source's own clip and all its one-shots.
  void StopSource(SourceId source);
  void SetSourceVolume(SourceId source, float volume) { mixer_.SetSourceVolume(source, volume); }
  float SourceVolume(SourceId source) const { return mixer_.SourceVolume(source); }
  void SetSourceGroup(SourceId source, SoundGroup group) { mixer_.SetSourceGroup(source, group); }
  // The own clip or any one-shot of the source is still sounding.
  bool IsSourcePlaying(SourceId source) const { return mixer_.IsSourcePlaying(source); }
  // The own clip (set by Play) is still sounding.
  bool IsOwnClipPlaying(SourceId source) const;

 private:
  // Threads that make one long sound on the worker.
  static constexpr int kMakingThreads = 4;

  // Before the clip is started: made here, or queued for the worker.
  void Prepare(const AudioClip* clip);
  void MakeQueued();
  void StopMaking();

  // Raised when the system goes: a sound being made stops between its parts.
  std::atomic<bool> stopMaking_{false};
  Mixer mixer_;
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
  // The sound maker's queue, guarded by makeMutex_.
  std::mutex makeMutex_;
  std::condition_variable makeWake_;
  std::deque<const AudioClip*> toMake_;
  std::atomic<bool> onWorker_{false};
  std::thread maker_;
  std::unordered_map<SourceId, VoiceId> ownVoices_;
  SourceId nextSource_ = 1;
  // Declared last: destroyed first, so the device has stopped before the mixer and clips go.
  std::unique_ptr<AudioDevice> device_;
};

}  // namespace heelwell::engine
