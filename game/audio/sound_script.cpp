/*
 * Lets an object carry up to two chosen effects, each with its own loop request, and passes them
 * to the registered GameSoundsManager. The player is looked up on each call and no reference to it
 * is kept, so a player brought by a new scene is picked up without further work.
 */
#include "game/audio/sound_script.hpp"

#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"

namespace heelwell::game {

namespace {

const engine::Registrar<SoundScript> kRegister("SoundScript");

GameSoundsManager* Player() {
  GameSoundsManager* player = GameSoundsManager::Play.Get();
  if (!player) engine::Log::Warning("SoundScript: no sound-effect player in this scene");
  return player;
}

}  // namespace

void SoundScript::Describe(engine::TypeInfo<SoundScript>& t) {
  t.Field("selectClip", &SoundScript::selectClip)
      .Field("loop1", &SoundScript::loop1)
      .Field("selectClip2", &SoundScript::selectClip2)
      .Field("loop2", &SoundScript::loop2)
      .Method("PlaySound", &SoundScript::PlaySound)
      .Method("PlaySound2", &SoundScript::PlaySound2)
      .Method("StopAllSounds", &SoundScript::StopAllSounds);
}

void SoundScript::PlayWithLoop(const engine::AudioClip* clip, bool loopRequested) {
  // The loop request must come before the clip, because the player reads it while starting the
  // effect. With a null clip the request is still changed, and it then applies to the next effect
  // played.
  GameSoundsManager* player = Player();
  if (!player) return;
  player->SetLoop(loopRequested);  // also while a loop plays: only the flag changes then
  player->PlayClip(clip);
}

void SoundScript::PlaySound() {
  PlayWithLoop(selectClip, loop1);
}
void SoundScript::PlaySound2() {
  PlayWithLoop(selectClip2, loop2);
}

void SoundScript::StopAllSounds() {
  if (GameSoundsManager* player = Player()) player->StopAllSounds();
}

}  // namespace heelwell::game
