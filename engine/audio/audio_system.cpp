#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/sound_synthesizer.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
  StopDevice();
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
  for (const PendingSound& sound : sounds)
    if (clips_.count(sound.name) || pending_.count(sound.name))
      throw std::invalid_argument(Str("audio clip \"", sound.name, "\": name already taken"));
  for (PendingSound& sound : sounds) pending_.emplace(std::move(sound.name), std::move(sound.make));
}

const AudioClip* AudioSystem::FindClip(std::string_view name) const {
  if (const auto it = clips_.find(name); it != clips_.end()) return it->second.get();
  const auto pending = pending_.find(name);
  if (pending == pending_.end()) return nullptr;
  const auto make = std::move(pending->second);
  pending_.erase(pending);
  try {
    std::unique_ptr<AudioClip> clip = make();
    const AudioClip* made = clip.get();
    clips_.emplace(std::string(name), std::move(clip));
    return made;
  } catch (const SoundRecipeError& error) {
    Log::Error(error.what());
    return nullptr;
  }
}

std::vector<std::string> AudioSystem::ClipNames() const {
  std::vector<std::string> names;
  names.reserve(clips_.size() + pending_.size());
  for (const auto& [name, clip] : clips_) names.push_back(name);
  for (const auto& [name, make] : pending_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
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
  if (const auto own = ownVoices_.find(source); own != ownVoices_.end()) {
    mixer_.Stop(own->second);
    ownVoices_.erase(own);
  }
  const VoiceId voice = mixer_.Play(clip, volume, loop, source);
  if (voice != kNoVoice) ownVoices_[source] = voice;
}

VoiceId AudioSystem::PlayOneShot(SourceId source, const AudioClip* clip, float volume) {
  return mixer_.Play(clip, volume, false, source);
}

void AudioSystem::StopSource(SourceId source) {
  mixer_.StopSource(source);
  ownVoices_.erase(source);
}

bool AudioSystem::IsOwnClipPlaying(SourceId source) const {
  const auto own = ownVoices_.find(source);
  return own != ownVoices_.end() && mixer_.IsPlaying(own->second);
}

}  // namespace heelwell::engine
