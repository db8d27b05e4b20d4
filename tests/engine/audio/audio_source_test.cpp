/*
 * Loads or creates objects with an audio source in a simulated world, then checks which clips the
 * mixer plays and how loud they are. A test gives its orders to the source, steps the world so
 * that a block of sound is mixed, and only then reads the mixer's clips or the device's output. In
 * the expected lists a looping clip carries a trailing tilde.
 */
#include "engine/audio/audio_source.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio_install.hpp"
#include "engine/content/content_library.hpp"
#include "support/audio_trace.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using heelwell::testing::GainInLastBlock;
using heelwell::testing::HeardClips;
using heelwell::testing::Peak;
using heelwell::testing::SoundingClips;
using Clips = std::vector<std::string>;

class AudioSourceTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // An object made from content, as a scene would make it.
  GameObject* FromContent(const std::string& fields, std::vector<ContentError>* errors = nullptr) {
    // A caller that passes no error list still gets null on bad content; the messages then go into
    // this local list and are dropped.
    std::vector<ContentError> local;
    const std::vector<GameObject*> roots = world().content().LoadText(
        "source.json",
        R"({"objects": [{"id": 1, "name": "Speaker", "components": [{"type": "AudioSource", "fields": )" +
            fields + "}]}]}",
        errors ? errors : &local);
    if (roots.empty()) return nullptr;
    return world().Instantiate(*roots.front());
  }
  // Passes a null object on as a null source, so a test needs only one check after loading.
  AudioSource* SourceOn(GameObject* go) { return go ? go->GetComponent<AudioSource>() : nullptr; }
  float Gain(const char* clip) {
    // The name must belong to a clip the audio system knows, because the result of the lookup is
    // dereferenced.
    return GainInLastBlock(mixer(), audioDevice().Output(), *audio().FindClip(clip));
  }
};

TEST_F(AudioSourceTest, ClipFromContentPlaysOnAwakeLoopingAtTheSourceVolume) {
  AudioSource* source = SourceOn(
      FromContent(R"({"clip": "music", "volume": 0.5, "loop": true, "playOnAwake": true})"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip, audio().FindClip("music")) << "the clip the audio system owns";
  Step();
  EXPECT_EQ(HeardClips(mixer()), Clips{"music~"});
  EXPECT_NEAR(Gain("music"), 0.5f, 1e-4f);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, UnknownClipNameIsAContentError) {
  std::vector<ContentError> errors;
  EXPECT_EQ(FromContent(R"({"clip": "kazoo"})", &errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].ToString().find("unknown AudioClip 'kazoo'"), std::string::npos)
      << errors[0].ToString();
}

TEST_F(AudioSourceTest, OneShotsOverlapTheOwnClipAndStopSilencesThemAll) {
  AudioSource* source = SourceOn(FromContent(R"({"clip": "drill", "loop": true})"));
  ASSERT_NE(source, nullptr);
  Step();
  EXPECT_EQ(HeardClips(mixer()), Clips{}) << "without playOnAwake nothing starts by itself";
  source->Play();
  source->PlayOneShot(audio().FindClip("shower"));
  // The same clip again on the same source: it must add a second voice, not restart the first.
  source->PlayOneShot(audio().FindClip("shower"), 0.5f);
  Step();
  EXPECT_EQ(SoundingClips(mixer()), (Clips{"drill~", "shower", "shower"}));
  source->clip = audio().FindClip("scan");
  source->Play();
  Step();
  // The list follows the order of starting, so scan comes last, after the two showers that kept
  // playing.
  EXPECT_EQ(SoundingClips(mixer()), (Clips{"shower", "shower", "scan~"}))
      << "Play replaces only the own clip";
  source->Stop();
  Step();
  EXPECT_EQ(SoundingClips(mixer()), Clips{});
  EXPECT_EQ(Peak(audioDevice().Output()), 0.0f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DeactivatingOrDestroyingTheObjectSilencesItsSource) {
  GameObject* go = FromContent(R"({"clip": "music", "loop": true, "playOnAwake": true})");
  ASSERT_NE(go, nullptr);
  Step();
  go->SetActive(false);
  Step();
  EXPECT_EQ(SoundingClips(mixer()), Clips{});
  go->SetActive(true);  // playOnAwake starts it again, as the object comes back
  Step();
  EXPECT_EQ(SoundingClips(mixer()), Clips{"music~"});
  SourceOn(go)->PlayOneShot(audio().FindClip("shower"));
  // The one-shot was ordered just before the object goes, so both it and the looping music have to
  // fall silent.
  world().Destroy(go);
  Step();
  EXPECT_EQ(SoundingClips(mixer()), Clips{});
  EXPECT_EQ(Peak(audioDevice().Output()), 0.0f);
}

TEST_F(AudioSourceTest, ASourceThatNeverWokePlaysNothing) {
  GameObject* go = world().CreateGameObject("Asleep");
  go->SetActive(false);
  AudioSource* source = go->AddComponent<AudioSource>();
  source->clip = audio().FindClip("alert");
  // The object has been inactive since before the component was added, so both calls come before
  // the source has woken.
  source->Play();
  source->PlayOneShot(audio().FindClip("alert"));
  Step();
  EXPECT_EQ(HeardClips(mixer()), Clips{});
  go->SetActive(true);
  source->Play();
  Step();
  // Exactly one entry shows that the two earlier calls were dropped and not kept until the object
  // woke.
  EXPECT_EQ(HeardClips(mixer()), Clips{"alert"});
}

TEST_F(AudioSourceTest, VolumeWrittenDirectlyAppliesAtTheFrameEndAndListenerScalesEverySource) {
  AudioSource* source =
      SourceOn(FromContent(R"({"clip": "music", "loop": true, "playOnAwake": true})"));
  ASSERT_NE(source, nullptr);
  // Writing the field bypasses SetVolume, so the new value reaches the mixer only when the frame
  // ends.
  source->volume = 0.4f;
  Step(2);  // the second frame is past the volume glide
  EXPECT_NEAR(Gain("music"), 0.4f, 1e-4f);
  source->SetVolume(0.8f);
  AudioListener::SetVolume(world(), 0.5f);
  EXPECT_FLOAT_EQ(AudioListener::Volume(world()), 0.5f);
  Step(2);
  EXPECT_NEAR(Gain("music"), 0.4f, 1e-4f) << "0.8 of the source under 0.5 of the listener";
  AudioListener::SetVolume(world(), 0.0f);
  Step(2);
  EXPECT_EQ(Peak(audioDevice().Output()), 0.0f);
}

}  // namespace
}  // namespace heelwell::engine
