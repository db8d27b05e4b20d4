/*
 * Passes a component's lifecycle and play requests to the world's AudioSystem under a source id
 * taken in Awake and given back in OnDestroy. The system is looked up afresh for every request,
 * and without it or an id nothing is played. Awake therefore has to run before Play can have an
 * effect. ApplyVolume remembers the value it sends, which is how LateUpdate notices a direct write
 * to the field.
 */
#include "engine/audio/audio_source.hpp"

#include "engine/audio/audio_install.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {

namespace {
const Registrar<AudioSource> kRegister("AudioSource");
}  // namespace

const EnumDesc& DescribeEnum(SoundGroup*) {
  static const EnumDesc desc{"SoundGroup", {{"Effects", 0}, {"Music", 1}}};
  return desc;
}

void AudioSource::Describe(TypeInfo<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("group", &AudioSource::group)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

AudioSystem* AudioSource::Audio() const {
  return FindAudio(world());
}

void AudioSource::Awake() {
  if (AudioSystem* audio = Audio()) {
    source_ = audio->CreateSource();
    // Effects is what the mixer assumes for a source it has no group for, so only another group
    // needs sending.
    if (group != SoundGroup::Effects) audio->SetSourceGroup(source_, group);
  }
  ApplyVolume();
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::LateUpdate() {
  // Comparing with the last value sent keeps an unchanged volume from queueing a mixer command
  // every frame.
  if (volume != appliedVolume_) ApplyVolume();
}

void AudioSource::OnDestroy() {
  if (AudioSystem* audio = Audio(); audio && source_ != kNoSource) audio->DestroySource(source_);
  // Later calls now fail the kNoSource test instead of using an id that is gone.
  source_ = kNoSource;
}

void AudioSource::ApplyVolume() {
  appliedVolume_ = volume;
  if (AudioSystem* audio = Audio(); audio && source_ != kNoSource)
    audio->SetSourceVolume(source_, volume);
}

void AudioSource::SetVolume(float value) {
  volume = value;
  ApplyVolume();
}

void AudioSource::Play() {
  AudioSystem* audio = Audio();
  if (!audio || source_ == kNoSource) return;
  if (!isActiveAndEnabled()) {
    Log::Warning(Str("AudioSource on '", gameObject().name(), "' is disabled and plays nothing"));
    return;
  }
  audio->Play(source_, clip, loop);
}

void AudioSource::Stop() {
  // kNoSource is also the id of voices played without a source, so a stop sent for it would
  // silence those.
  if (AudioSystem* audio = Audio(); audio && source_ != kNoSource) audio->StopSource(source_);
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
  AudioSystem* audio = Audio();
  if (!audio || source_ == kNoSource) return;
  if (!isActiveAndEnabled()) {
    Log::Warning(Str("AudioSource on '", gameObject().name(), "' is disabled and plays nothing"));
    return;
  }
  audio->PlayOneShot(source_, oneShot, volumeScale);
}

bool AudioSource::isPlaying() const {
  const AudioSystem* audio = Audio();
  return audio && source_ != kNoSource && audio->IsSourcePlaying(source_);
}

}  // namespace heelwell::engine
