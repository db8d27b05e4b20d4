/*
 * Turns the two stored player volumes into gains on the Music and Effects sound groups.
 * ApplyVolumeSettings brings stored values to the audio system, and the setters store a new value
 * and apply it at once.
 */
#include "game/audio/volume_settings.hpp"

#include "engine/audio/audio_install.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/audio/volume.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {
namespace {

void ApplyGain(engine::World& world, engine::SoundGroup group, float gain) {
  // Without an audio system the gain is skipped, but the setters have already stored the value, so
  // a later ApplyVolumeSettings can still apply it.
  if (engine::AudioSystem* audio = engine::FindAudio(world)) audio->SetGroupGain(group, gain);
}

}  // namespace

float StoredMusicSetting(engine::World& world) {
  return ClampVolume(world.store().GetFloat(keys::kMusicVolumeSetting, 1.0f));
}

float StoredEffectsSetting(engine::World& world) {
  return ClampVolume(world.store().GetFloat(keys::kEffectsVolumeSetting, 1.0f));
}

void ApplyVolumeSettings(engine::World& world) {
  ApplyGain(world, engine::SoundGroup::Music, StoredMusicSetting(world));
  ApplyGain(world, engine::SoundGroup::Effects, StoredEffectsSetting(world));
}

void SetMusicSetting(engine::World& world, float volume) {
  // Clamped first so that the stored and the applied value are the same: -0.5 is kept and heard as
  // 0.
  volume = ClampVolume(volume);
  world.store().SetFloat(keys::kMusicVolumeSetting, volume);
  ApplyGain(world, engine::SoundGroup::Music, volume);
}

void SetEffectsSetting(engine::World& world, float volume) {
  volume = ClampVolume(volume);
  world.store().SetFloat(keys::kEffectsVolumeSetting, volume);
  ApplyGain(world, engine::SoundGroup::Effects, volume);
}

}  // namespace heelwell::game
