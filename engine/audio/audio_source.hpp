#pragma once
// A component that plays sound through the world's AudioSystem: an own clip (optionally looping)
// and any number of overlapping one-shots, all under this source's volume and the listener volume.
//
// Lifetime: the mixer source is made in Awake and forgotten in OnDestroy, so a source on an
// object that never woke (a template, an inactive object) plays nothing. Disabling the component
// or deactivating its object stops everything it plays. In a world without an AudioSystem every
// call is a quiet no-op.
//
// `group` says whether the source plays music or effects (the gain of that group scales it); it
// is read when the source wakes.
//
// `loop` and `clip` are read when Play starts the own clip; changing them does not alter what is
// already sounding. `volume` may be written directly (applied in LateUpdate) or through SetVolume
// (applied at once).
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  // Fields in declared order.
  const AudioClip* clip = nullptr;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  SoundGroup group = SoundGroup::Effects;

  static void Describe(TypeInfo<AudioSource>& t);

  // Starts `clip` as the own clip, replacing a previous own clip; one-shots go on.
  void Play();
  // Silences the own clip and every one-shot.
  void Stop();
  // An extra sound that overlaps everything the source plays, scaled by `volumeScale`.
  void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);
  void SetVolume(float value);
  // The own clip or a one-shot is still sounding (as far as the mixer has got).
  bool isPlaying() const;
  // The mixer source of this component (0 before Awake or without an AudioSystem).
  SourceId sourceId() const { return source_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  AudioSystem* Audio() const;
  void ApplyVolume();

  SourceId source_ = kNoSource;
  float appliedVolume_ = -1.0f;
};

const EnumDesc& DescribeEnum(SoundGroup*);

}  // namespace heelwell::engine
