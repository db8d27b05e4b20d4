#pragma once
// The player's music and effects volumes from the settings panel: each scales its sound group on
// top of the master volume (the sound button's), which they never change. Stored under
// keys::kMusicVolumeSetting and keys::kEffectsVolumeSetting, 1.0 when missing.
namespace heelwell::engine {
class World;
}

namespace heelwell::game {

float StoredMusicSetting(engine::World& world);
float StoredEffectsSetting(engine::World& world);
// Gives both stored volumes to the world's audio (nothing without an audio system).
void ApplyVolumeSettings(engine::World& world);
// Clamped to 0..1 (not a number counts as 0), stored and applied at once.
void SetMusicSetting(engine::World& world, float volume);
void SetEffectsSetting(engine::World& world, float volume);

}  // namespace heelwell::game
