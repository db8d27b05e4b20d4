#include "engine/audio/audio_install.hpp"

#include "engine/core/world.hpp"

namespace heelwell::engine {

void InstallAudio(World& world, AudioSystem& audio) {
  world.SetService<AudioSystem>(&audio);
  // The clips stay owned by the audio system, which keeps them until its device has stopped.
  world.assets().SetLookup(typeid(AudioClip), [&audio](const std::string& name) -> const Asset* {
    return audio.FindClip(name);
  });
}

AudioSystem* FindAudio(const World& world) {
  return world.GetService<AudioSystem>();
}

float AudioListener::Volume(const World& world) {
  const AudioSystem* audio = FindAudio(world);
  return audio ? audio->MasterVolume() : 1.0f;
}

void AudioListener::SetVolume(World& world, float volume) {
  if (AudioSystem* audio = FindAudio(world)) audio->SetMasterVolume(volume);
}

}  // namespace heelwell::engine
