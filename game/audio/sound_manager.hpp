#pragma once
// The owner of the background music, the interface sounds and the master volume switch; made by
// the first scene, it survives scene changes and is reached through `instance`.
//
// Start: the first sound manager registers itself in `instance` and survives scene loads; a later
// one (brought by a scene shown again) destroys its own object. Either way the stored
// "SoundVolume" (1 when missing) goes to `soundSource` and to the listener volume, which governs
// every source of the game: with sound off the music is silent too. The music volume is not
// restored; each scene's controller sets it (1 in the menus, 0.2 in a level).
#include <string>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class SoundManager : public engine::Component {
 public:
  // The single live sound manager (empty until the first one starts).
  static inline engine::Ref<SoundManager> instance;

  // Fields in declared order. The music's clip, playing and looping are authored on its source.
  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::AudioSource> soundSource;  // interface sounds, each an overlapping one-shot
  const engine::AudioClip* buttonTap = nullptr;
  const engine::AudioClip* levelCompleteClip = nullptr;
  const engine::AudioClip* levelFailedClip = nullptr;
  const engine::AudioClip* fireworks = nullptr;

  static void Describe(engine::TypeInfo<SoundManager>& t);
  void Awake() override;
  void Start() override;

  // 0 (sound off) or 1 (on): the interface sounds and the master volume; stored as "SoundVolume".
  void SetSoundVolume(float volume);
  // The music source's volume; stored as "MusicVolume", which nobody reads back.
  void SetMusicVolume(float volume);
  // Plays the interface sound `name` of the sound list (content/sounds/sounds.json) as a
  // one-shot; a name the list lacks plays nothing and is logged.
  void PlayEffect(const std::string& name);
  void ButtonTap();
  void LevelComplete();
  void LevelFailed();
  void Fireworks();

 private:
  void ApplyStoredSoundVolume();
  void PlayInterfaceSound(const engine::AudioClip* clip, const char* what);
};

}  // namespace heelwell::game
