/*
 * Keeps one manager alive across scenes and sends volumes and interface sounds to the right
 * outputs. Awake silences or opens the listener before the first manager is registered; Start then
 * registers it or destroys a later duplicate, and applies the stored sound volume. The sound
 * volume reaches both the interface source and the listener, while the music volume touches the
 * music source alone. The named sounds and PlayEffect all end in PlayInterfaceSound, which needs
 * `soundSource`.
 */
#include "game/audio/sound_manager.hpp"

#include "engine/audio/audio_install.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/audio/volume.hpp"
#include "game/audio/volume_settings.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {

const engine::Registrar<SoundManager> kRegister("SoundManager");

}  // namespace

void SoundManager::Describe(engine::TypeInfo<SoundManager>& t) {
  t.Field("musicSource", &SoundManager::musicSource)
      .Field("soundSource", &SoundManager::soundSource)
      .Field("buttonTap", &SoundManager::buttonTap)
      .Field("levelCompleteClip", &SoundManager::levelCompleteClip)
      .Field("levelFailedClip", &SoundManager::levelFailedClip)
      .Field("fireworks", &SoundManager::fireworks)
      .Method("SetSoundVolume", &SoundManager::SetSoundVolume)
      .Method("SetMusicVolume", &SoundManager::SetMusicVolume)
      .Method("PlayEffect", &SoundManager::PlayEffect)
      .Method("ButtonTap", &SoundManager::ButtonTap)
      .Method("LevelComplete", &SoundManager::LevelComplete)
      .Method("LevelFailed", &SoundManager::LevelFailed)
      .Method("Fireworks", &SoundManager::Fireworks)
      .Check([](const SoundManager& manager, engine::CheckContext& ctx) {
        // Only the two sources are checked; a clip field left unset is not reported here.
        if (!manager.musicSource) ctx.Missing("musicSource (the audio source of the music)");
        if (!manager.soundSource) ctx.Missing("soundSource (the audio source of interface sounds)");
      });
}

void SoundManager::Awake() {
  // The music may start playing on its own source as soon as the scene is made; with sound off
  // in the store the listener must already be silent then, not only from Start on.
  if (!instance) {
    // A later manager skips this block, since the registered one has already set these volumes.
    engine::AudioListener::SetVolume(
        world(), ClampVolume(world().store().GetFloat(keys::kSoundVolume, 1.0f)));
    // The player's music and effects volumes ride on top of the master volume.
    ApplyVolumeSettings(world());
  }
}

void SoundManager::Start() {
  if (!instance) {
    instance = this;
    world().scenes().DontDestroyOnLoad(gameObject());
  } else if (instance.Get() != this) {
    // Control goes on to the volume step below, which still uses this component's members, so
    // Destroy must leave it usable until Start returns.
    world().Destroy(&gameObject());
  }
  ApplyStoredSoundVolume();
}

void SoundManager::ApplyStoredSoundVolume() {
  // Reads and applies without writing back, unlike SetSoundVolume, so a missing key stays missing
  // and keeps meaning 1.
  const float volume = ClampVolume(world().store().GetFloat(keys::kSoundVolume, 1.0f));
  if (engine::AudioSource* source = soundSource.Get()) source->SetVolume(volume);
  engine::AudioListener::SetVolume(world(), volume);
}

void SoundManager::SetSoundVolume(float volume) {
  // Clamped before its three uses, so the source, the listener and the store agree: a request of
  // 1.7 becomes 1 in all of them.
  volume = ClampVolume(volume);
  if (engine::AudioSource* source = soundSource.Get()) source->SetVolume(volume);
  engine::AudioListener::SetVolume(world(), volume);
  world().store().SetFloat(keys::kSoundVolume, volume);
}

void SoundManager::SetMusicVolume(float volume) {
  volume = ClampVolume(volume);
  if (engine::AudioSource* source = musicSource.Get()) source->SetVolume(volume);
  // This key is separate from keys::kMusicVolumeSetting, the player's own choice in the settings
  // panel, so a scene changing its music level does not overwrite that choice.
  world().store().SetFloat(keys::kMusicVolume, volume);
}

void SoundManager::PlayInterfaceSound(const engine::AudioClip* clip, const char* what) {
  engine::AudioSource* source = soundSource.Get();
  // Checked on each play, because the source is held as a reference that can read empty; `what`
  // serves only to name the sound in the warning.
  if (!source) {
    engine::Log::Warning(engine::Str("SoundManager: no sound source for ", what));
    return;
  }
  source->PlayOneShot(clip);
}

void SoundManager::PlayEffect(const std::string& name) {
  const engine::AudioClip* clip = world().assets().Find<engine::AudioClip>(name);
  if (!clip) {
    engine::Log::Warning(engine::Str("SoundManager: no sound '", name, "' in the sound list"));
    return;
  }
  PlayInterfaceSound(clip, name.c_str());
}

void SoundManager::ButtonTap() {
  PlayInterfaceSound(buttonTap, "the button tap");
}
void SoundManager::LevelComplete() {
  PlayInterfaceSound(levelCompleteClip, "level complete");
}
void SoundManager::LevelFailed() {
  PlayInterfaceSound(levelFailedClip, "level failed");
}
void SoundManager::Fireworks() {
  PlayInterfaceSound(fireworks, "the fireworks");
}

}  // namespace heelwell::game
