#pragma once
// The gameplay scene's sound-effect player: one audio source and the 21 tool sounds, played as
// overlapping one-shots or, when looping is requested, as one looping sound that blocks every
// other effect until all effects are stopped. Reached through `Play`.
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
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class GameSoundsManager : public engine::Component {
 public:
  // The registered sound-effect player of the running gameplay scene.
  static inline engine::Ref<GameSoundsManager> Play;

  // The effects, in declared order.
  const engine::AudioClip* alert = nullptr;
  const engine::AudioClip* scan = nullptr;
  const engine::AudioClip* whoosh = nullptr;
  const engine::AudioClip* laser = nullptr;
  const engine::AudioClip* scratch = nullptr;
  const engine::AudioClip* splat = nullptr;
  const engine::AudioClip* dropper = nullptr;
  const engine::AudioClip* drill = nullptr;
  const engine::AudioClip* perfumeSpray = nullptr;
  const engine::AudioClip* toolComplete = nullptr;
  const engine::AudioClip* scissorsCut = nullptr;
  const engine::AudioClip* earBudTool = nullptr;
  const engine::AudioClip* toolPick = nullptr;
  const engine::AudioClip* pimplePop = nullptr;
  const engine::AudioClip* shower = nullptr;
  const engine::AudioClip* stitch = nullptr;
  const engine::AudioClip* cut = nullptr;
  const engine::AudioClip* footOpen = nullptr;
  const engine::AudioClip* boneFix = nullptr;
  const engine::AudioClip* metalSound = nullptr;
  const engine::AudioClip* bubbleSound = nullptr;

  static void Describe(engine::TypeInfo<GameSoundsManager>& t);
  void Awake() override;

  // Ends looping and silences the source.
  void StopAllSounds();
  // Requests (or cancels) looping for the next effect; nothing else.
  void SetLoop(bool stat);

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
