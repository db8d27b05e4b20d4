#pragma once
// Joins a World to the game's AudioSystem: the system becomes a world service, audio clip fields
// of the content resolve by clip name, and the listener (master) volume is reachable from a World.
#include "engine/audio/audio_system.hpp"

namespace heelwell::engine {

class World;

// `audio` must outlive the world (it owns the clips that content fields point to).
void InstallAudio(World& world, AudioSystem& audio);

// The world's audio system, or null when none is installed.
AudioSystem* FindAudio(const World& world);

// The global listener volume, which governs every audio source of the world.
class AudioListener {
 public:
  // 1 when the world has no audio system.
  static float Volume(const World& world);
  // Clamped to [0, 1]; ignored without an audio system.
  static void SetVolume(World& world, float volume);
};

}  // namespace heelwell::engine
