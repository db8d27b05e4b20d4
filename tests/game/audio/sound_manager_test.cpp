/*
 * Checks the manager of music and interface sounds by what reaches the audio output, by the
 * mixer's trace and by the settings store. A test makes the manager from its template, steps some
 * frames so that blocks are mixed, and then measures gain or peak. The stored volume is read when
 * the manager starts, so a test about starting must fill the store first. The static `instance` is
 * shared state: it is cleared with each new scene and decides whether a later manager may stay.
 */
#include "game/audio/sound_manager.hpp"

#include <gtest/gtest.h>

#include "audio_scene.hpp"
#include "engine/audio/audio_install.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {
namespace {

using heelwell::testing::EventsOf;
using heelwell::testing::HeardClips;
using heelwell::testing::SoundingClips;
using testing::kSoundManagerTemplate;
using Clips = std::vector<std::string>;

class SoundManagerTest : public ::testing::Test, public testing::AudioScene {
 protected:
  // Gives null when the template yields no object or the object lacks the component, so callers
  // that use the result assert it first.
  SoundManager* MakeManager() {
    engine::GameObject* go = Spawn(kSoundManagerTemplate);
    return go ? go->GetComponent<SoundManager>() : nullptr;
  }
  // The volume of the source alone; the listener's volume is separate and is checked through
  // `AudioListener::Volume`.
  float SourceVolume(const engine::Ref<engine::AudioSource>& source) {
    return audio().SourceVolume(source->sourceId());
  }
};

TEST_F(SoundManagerTest, FirstStartWithAnEmptyStorePlaysMusicAndSoundsAtFullVolume) {
  SoundManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  Step(2);
  EXPECT_EQ(SoundManager::instance.Get(), manager);
  EXPECT_EQ(engine::AudioListener::Volume(world()), 1.0f);
  EXPECT_EQ(SourceVolume(manager->soundSource), 1.0f);
  EXPECT_NEAR(GainOf("music"), 1.0f, 1e-4f);
  EXPECT_EQ(SoundingClips(mixer()), Clips{"music~"});
}

TEST_F(SoundManagerTest, StoredSoundOffStartsTheGameSilentMusicIncluded) {
  // Stored before the manager exists, so that it is found at the start and not set through
  // `SetSoundVolume`.
  store().SetFloat(game::keys::kSoundVolume, 0.0f);
  SoundManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  manager->ButtonTap();
  float loudest = 0;
  for (int frame = 0; frame < 30; ++frame) {
    Step();
    // Measured after each of the 30 frames, because a short burst at the start would no longer
    // show in the last output.
    loudest = std::max(loudest, Peak());
  }
  EXPECT_EQ(loudest, 0.0f) << "not one sample of music or tap is heard";
  EXPECT_EQ(HeardClips(mixer()), (Clips{"music~", "buttonTap"})) << "both run, silenced";

  manager->SetSoundVolume(1.0f);  // the menu's sound toggle
  Step(2);
  EXPECT_NEAR(GainOf("music"), 1.0f, 1e-4f);
  EXPECT_EQ(store().GetFloat(game::keys::kSoundVolume), 1.0f);
}

TEST_F(SoundManagerTest, SoundOffMutesTheMusicAndIsStored) {
  SoundManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  Step();
  manager->SetSoundVolume(0.0f);
  Step(2);
  EXPECT_EQ(Peak(), 0.0f);
  // The default of 1 makes the check strict: a missing key would read 1 and fail, so the 0 must
  // really have been stored.
  EXPECT_EQ(store().GetFloat(game::keys::kSoundVolume, 1.0f), 0.0f);
  EXPECT_EQ(SourceVolume(manager->soundSource), 0.0f);
}

TEST_F(SoundManagerTest, MusicVolumeFollowsTheSceneAndIsOnlyRecorded) {
  SoundManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  Step();
  struct Visit {
    const char* scene;
    float volume;
  };
  for (const Visit& visit :
       {Visit{"gameplay", 0.2f}, Visit{"menu", 1.0f}, Visit{"gameplay", 0.2f}}) {
    SCOPED_TRACE(visit.scene);
    manager->SetMusicVolume(visit.volume);
    Step(2);
    EXPECT_NEAR(GainOf("music"), visit.volume, 1e-4f);
    EXPECT_FLOAT_EQ(store().GetFloat(game::keys::kMusicVolume), visit.volume);
  }
  // The single event is the start. A stop or a restart during the three volume changes would add
  // events.
  EXPECT_EQ(EventsOf(mixer(), "music").size(), 1u) << "the music never restarts";

  // A new start does not restore the recorded music volume.
  SoundManager::instance = nullptr;
  // The old manager is destroyed and a frame passes before the next is made. The last recorded
  // music volume is 0.2, yet the new start plays at 1.
  world().Destroy(&manager->gameObject());
  Step();
  ASSERT_NE(MakeManager(), nullptr);
  Step(2);
  EXPECT_NEAR(GainOf("music"), 1.0f, 1e-4f);
}

TEST_F(SoundManagerTest, InterfaceSoundsOverlapAsOneShotsWithoutInterruptingTheMusic) {
  SoundManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  Step();
  manager->ButtonTap();
  manager->LevelComplete();
  manager->Fireworks();
  manager->CallMethod("LevelFailed");  // as an authored event calls it
  Step();
  EXPECT_EQ(SoundingClips(mixer()),
            (Clips{"music~", "buttonTap", "levelComplete", "fireworks", "levelFailed"}));
  // Longer than each of the four one-shots; the looping music is what remains.
  StepSeconds(2.5f);
  EXPECT_EQ(SoundingClips(mixer()), Clips{"music~"}) << "each one-shot played to its end";
}

TEST_F(SoundManagerTest, LaterSoundManagerDestroysItsOwnObjectWhileTheFirstPlaysOn) {
  SoundManager* first = MakeManager();
  ASSERT_NE(first, nullptr);
  engine::Ref<engine::GameObject> firstObject(&first->gameObject());
  Step(3);
  const std::vector<engine::MixerEvent> before = EventsOf(mixer(), "music");
  ASSERT_EQ(before.size(), 1u);
  // Identifies the first manager's music by its voice, so that it can be told from a start that
  // the duplicate might cause.
  const engine::VoiceId firstMusic = before[0].voice;

  world().UnloadSceneObjects();  // the next scene replaces everything that does not survive
  engine::Ref<engine::GameObject> duplicate(Spawn(kSoundManagerTemplate));
  Step();
  EXPECT_FALSE(duplicate) << "the later one destroyed its own object";
  ASSERT_TRUE(firstObject);
  EXPECT_EQ(SoundManager::instance.Get(), first);

  Step(3);
  // Only events of the first voice are judged, and none of them may be anything but its start.
  for (const engine::MixerEvent& e : EventsOf(mixer(), "music")) {
    if (e.voice == firstMusic) {
      EXPECT_EQ(e.kind, engine::MixerEvent::Kind::Started) << "never stopped";
    }
  }
  EXPECT_EQ(SoundingClips(mixer()), Clips{"music~"}) << "only the first one's music";
  const auto output = audioDevice().Output();
  // Output holds two samples per frame, so half its size subtracted from the frames mixed gives
  // the frame where this block begins. The gain is measured against the clip as started at
  // `before[0].frame`; music that had restarted would be at another position and not match.
  EXPECT_NEAR(heelwell::testing::GainOf(output, mixer().FramesMixed() - output.size() / 2,
                                        *audio().FindClip("music"), before[0].frame),
              1.0f, 1e-4f)
      << "heard once, going on from where it was";
}

TEST_F(SoundManagerTest, SurvivesASceneLoad) {
  // The returned pointer is dropped on purpose: after the unload the manager is reached through
  // `instance`, as game code would.
  MakeManager();
  Step();
  world().UnloadSceneObjects();
  Step();
  ASSERT_TRUE(SoundManager::instance);
  SoundManager::instance->ButtonTap();
  Step();
  EXPECT_EQ(SoundingClips(mixer()), (Clips{"music~", "buttonTap"}));
}

TEST_F(SoundManagerTest, ContentWithoutItsAudioSourcesIsRefused) {
  std::vector<engine::ContentError> errors;
  // The component names a clip but neither audio source. Each absent source is reported
  // separately, the music one first, and no root object is returned.
  const auto roots = world().content().LoadText(
      "scene.json", R"({"objects": [{"id": 1, "name": "Sound", "components": [
        {"type": "SoundManager", "fields": {"buttonTap": "buttonTap"}}]}]})",
      &errors);
  EXPECT_TRUE(roots.empty());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].ToString().find("missing musicSource"), std::string::npos)
      << errors[0].ToString();
  EXPECT_NE(errors[1].ToString().find("missing soundSource"), std::string::npos)
      << errors[1].ToString();
}

}  // namespace
}  // namespace heelwell::game
