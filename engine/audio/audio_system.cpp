/*
 * Holds the clips by name and gets their samples made for the mixer, either by the caller or on
 * one worker thread. A play request goes through Prepare and then to the mixer, whose voice id is
 * kept for a source's own clip so that the next Play can replace it while one-shots run on. The
 * queue is shared with the worker under makeMutex_. On destruction the device stops first, then
 * the worker is joined.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/sound_synthesizer.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
  StopDevice();
  StopMaking();
}

const AudioClip& AudioSystem::AddClip(std::unique_ptr<AudioClip> clip) {
  if (!clip) throw std::invalid_argument("audio clip: null");
  if (clip->name().empty()) throw std::invalid_argument("audio clip: empty name");
  const std::string name = clip->name();
  auto [it, inserted] = clips_.try_emplace(name, std::move(clip));
  if (!inserted) throw std::invalid_argument(Str("audio clip \"", name, "\": name already taken"));
  return *it->second;
}

void AudioSystem::AddClips(std::vector<std::unique_ptr<AudioClip>> clips) {
  for (auto& clip : clips) AddClip(std::move(clip));
}

void AudioSystem::LoadRecipes(const std::filesystem::path& recipesFile) {
  std::vector<PendingSound> sounds = ParseSoundRecipes(recipesFile);
  // All names are checked against the map before the first insertion, so a name already taken
  // leaves it unchanged.
  for (const PendingSound& sound : sounds)
    if (clips_.count(sound.name))
      throw std::invalid_argument(Str("audio clip \"", sound.name, "\": name already taken"));
  for (PendingSound& sound : sounds) {
    // On the worker a long sound (the music) is made with helpers: the first frame that plays
    // it may be waiting for it (headless).
    auto make = [render = std::move(sound.render), stop = &stopMaking_, this] {
      // onWorker_ is read when the sound is made, not at loading, so the worker may be switched on
      // after the recipes are loaded.
      return render(stop, onWorker_ ? kMakingThreads : 1);
    };
    auto clip =
        std::make_unique<AudioClip>(sound.name, sound.channels, sound.frames, std::move(make));
    clips_.emplace(std::move(sound.name), std::move(clip));
  }
}

const AudioClip* AudioSystem::FindClip(std::string_view name) const {
  const auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AudioSystem::ClipNames() const {
  std::vector<std::string> names;
  names.reserve(clips_.size());
  for (const auto& [name, clip] : clips_) names.push_back(name);
  return names;
}

std::size_t AudioSystem::MadeClipCount() const {
  return static_cast<std::size_t>(std::count_if(
      clips_.begin(), clips_.end(), [](const auto& entry) { return entry.second->Ready(); }));
}

void AudioSystem::MakeSoundsOnAWorker() {
  std::lock_guard lock(makeMutex_);
  if (onWorker_) return;
  onWorker_ = true;
  maker_ = std::thread([this] { MakeQueued(); });
}

void AudioSystem::Prepare(const AudioClip* clip) {
  if (clip == nullptr || clip->Ready()) return;
  {
    std::lock_guard lock(makeMutex_);
    if (onWorker_) {
      if (std::find(toMake_.begin(), toMake_.end(), clip) == toMake_.end()) toMake_.push_back(clip);
      makeWake_.notify_one();
      return;
    }
  }
  // Without a worker the caller makes the samples itself, outside the lock, and Play goes on once
  // they are done.
  clip->MakeSamples();
}

void AudioSystem::MakeQueued() {
  std::unique_lock lock(makeMutex_);
  while (true) {
    makeWake_.wait(lock, [this] { return stopMaking_.load() || !toMake_.empty(); });
    // Tested before the queue is looked at, so clips still waiting are dropped.
    if (stopMaking_.load()) return;
    const AudioClip* clip = toMake_.front();
    // Unlocked while the sound is made, so that Prepare can queue more clips meanwhile. The front
    // stays put: Prepare only appends, and this thread alone removes.
    lock.unlock();
    try {
      clip->MakeSamples();
    } catch (const SoundMakingStopped&) {
      // The system is going: the clip stays unmade and nobody will play it.
    }
    lock.lock();
    // Only now off the queue, so that a clip is never queued twice while it is being made.
    toMake_.pop_front();
  }
}

void AudioSystem::StopMaking() {
  {
    std::lock_guard lock(makeMutex_);
    // Set under the mutex so that the worker cannot test the flag, miss the change and then sleep
    // through the notification.
    stopMaking_.store(true);
  }
  makeWake_.notify_all();
  if (maker_.joinable()) maker_.join();
}

bool AudioSystem::UseDevice(std::unique_ptr<AudioDevice> device) {
  StopDevice();
  if (!device) return false;
  try {
    device->Start(mixer_);
  } catch (const AudioDeviceError& error) {
    Log::Error(Str("Audio device unavailable, playing silent: ", error.what()));
    return false;
  }
  // Kept only once started; a device that failed is destroyed on return and device_ stays empty.
  device_ = std::move(device);
  return true;
}

void AudioSystem::StopDevice() {
  if (device_) device_->Stop();
  device_.reset();
}

SourceId AudioSystem::CreateSource() {
  return nextSource_++;
}

void AudioSystem::DestroySource(SourceId source) {
  mixer_.ForgetSource(source);
  ownVoices_.erase(source);
}

void AudioSystem::Play(SourceId source, const AudioClip* clip, bool loop, float volume) {
  // The entry may belong to a clip that has already ended; the mixer ignores a voice that is no
  // longer live. With a null clip the old one still stops and nothing takes its place.
  if (const auto own = ownVoices_.find(source); own != ownVoices_.end()) {
    mixer_.Stop(own->second);
    ownVoices_.erase(own);
  }
  Prepare(clip);
  const VoiceId voice = mixer_.Play(clip, volume, loop, source);
  if (voice != kNoVoice) ownVoices_[source] = voice;
}

VoiceId AudioSystem::PlayOneShot(SourceId source, const AudioClip* clip, float volume) {
  Prepare(clip);
  return mixer_.Play(clip, volume, false, source);
}

void AudioSystem::StopSource(SourceId source) {
  mixer_.StopSource(source);
  ownVoices_.erase(source);
}

bool AudioSystem::IsOwnClipPlaying(SourceId source) const {
  const auto own = ownVoices_.find(source);
  // An entry outlives a clip that ran to its end, so the mixer has to be asked as well.
  return own != ownVoices_.end() && mixer_.IsPlaying(own->second);
}

}  // namespace heelwell::engine
