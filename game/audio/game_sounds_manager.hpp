#pragma once
// The gameplay scene's sound-effect player: one audio source playing the effects of the sound
// list (content/sounds/sounds.json) by name, as overlapping one-shots or, when looping is
// requested, as one looping sound that blocks every other effect until all effects are stopped.
// Reached through `Play`. A new effect is one entry in the sound list: `PlayEffect("name")` plays
// it; the 21 named operations are the tool sounds of the shipped game, each on top of PlayEffect.
//
// States (a new effect is any clip operation; `toolComplete` stops all effects first):
//   Idle            loop false, loopPlaying false   a new effect plays once, overlapping others
//   Loop requested  loop true,  loopPlaying false   a new effect stops the source and loops
//                                                   -> Looping
//   Looping         loop any,   loopPlaying true    a new effect is ignored
// SetLoop(true): Idle -> Loop requested; SetLoop(false): back. SetLoop in Looping changes only
// the flag. StopAllSounds (also inside ToolCompleteSound): any state -> Idle.
//
// Created (Awake): registers itself in `Play` unless a live player is registered (a later one is
// neither registered nor destroyed); takes its own object's AudioSource and gives it the stored
// "SoundVolume". Later sound toggles act through the listener volume only.
#include <string>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class GameSoundsManager : public engine::Component {
 public:
  // The registered sound-effect player of the running gameplay scene.
  static inline engine::Ref<GameSoundsManager> Play;

  static void Describe(engine::TypeInfo<GameSoundsManager>& t);
  void Awake() override;

  // Ends looping and silences the source.
  void StopAllSounds();
  // Requests (or cancels) looping for the next effect; nothing else.
  void SetLoop(bool stat);
  // Plays the effect `name` of the sound list under the looping rules; "toolComplete" stops all
  // effects first. A name the list lacks plays nothing and is logged (content that names a sound
  // is checked as it is read).
  void PlayEffect(const std::string& name);
  // The same for an effect already found in the list (a SoundScript's choice); null plays nothing.
  void PlayClip(const engine::AudioClip* clip);

  void AlertSound();
  void ScanSound();
  void WhooshSound();
  void LaserSound();
  void ScratchSound();
  void SplatSound();
  void DropperSound();
  void DrillSound();
  void PerfumeSpraySound();
  void ToolCompleteSound();  // stops all effects first, so it always plays once
  void ScissorsCutSound();
  void EarbudSound();
  void ToolPickSound();
  void PimplePopSound();
  void ShowerSound();
  void StitchSound();
  void CutSound();
  void FootOpenSound();
  void BoneFixSound();
  void MetalSound();
  void BubbleSound();

 private:
  void PlayOnce(const engine::AudioClip* clip);

  bool loop = false;         // looping requested for the next effect
  bool loopPlaying = false;  // a looping effect plays; new effects are ignored
  engine::Ref<engine::AudioSource> sm;
};

}  // namespace heelwell::game
