#pragma once
// Plays an effect chosen in the content by name, through the registered sound-effect player
// (GameSoundsManager::Play); put on tools and targets and called by their authored events. The
// names are those of the sound list (content/sounds/sounds.json): a name it lacks is a content
// error of the file that writes it, and a choice left out plays nothing.
#include "engine/audio/audio_clip.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class SoundScript : public engine::Component {
 public:
  // Fields in declared order.
  const engine::AudioClip* selectClip = nullptr;
  bool loop1 = false;
  const engine::AudioClip* selectClip2 = nullptr;
  bool loop2 = false;

  static void Describe(engine::TypeInfo<SoundScript>& t);

  // Sets the player's loop request to loop1 (even while a loop plays), then plays selectClip.
  void PlaySound();
  // The same with selectClip2 and loop2.
  void PlaySound2();
  void StopAllSounds();

 private:
  static void PlayWithLoop(const engine::AudioClip* clip, bool loopRequested);
};

}  // namespace heelwell::game
