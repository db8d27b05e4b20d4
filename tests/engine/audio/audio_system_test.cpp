#include "engine/audio/audio_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio_test_clips.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/audio/sound_synthesizer.hpp"
#include "engine/util/log.hpp"
#include "support/test_content.hpp"

namespace heelwell::engine {
namespace {

using testing::At;
using testing::ConstantClip;

class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<NullAudioDevice>();
    device = owned.get();
    ASSERT_TRUE(audio.UseDevice(std::move(owned)));
    music = &audio.AddClip(ConstantClip("music", 0.1f, 100000));
    tap = &audio.AddClip(ConstantClip("buttonTap", 0.2f, 1000));
    fanfare = &audio.AddClip(ConstantClip("levelComplete", 0.04f, 100000));
  }

  AudioSystem audio;
  NullAudioDevice* device = nullptr;
  const AudioClip* music = nullptr;
  const AudioClip* tap = nullptr;
  const AudioClip* fanfare = nullptr;
};

TEST_F(AudioSystemTest, FindsClipsByName) {
  EXPECT_EQ(audio.FindClip("buttonTap"), tap);
  EXPECT_EQ(audio.FindClip("nope"), nullptr);
  EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"buttonTap", "levelComplete", "music"}));
}

TEST_F(AudioSystemTest, RefusesAClipWithoutANameOrWithATakenOne) {
  EXPECT_THROW(audio.AddClip(ConstantClip("music", 0.5f, 10)), std::invalid_argument);
  EXPECT_THROW(audio.AddClip(ConstantClip("", 0.5f, 10)), std::invalid_argument);
  EXPECT_THROW(audio.AddClip(nullptr), std::invalid_argument);
  EXPECT_EQ(audio.FindClip("music"), music) << "the first clip stays";
}

TEST_F(AudioSystemTest, PlayReplacesTheOwnClipWhileOneShotsPlayOn) {
  const SourceId source = audio.CreateSource();
  audio.Play(source, music, true);
  audio.PlayOneShot(source, tap);
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.3f);
  audio.Play(source, fanfare, false);
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.24f);
  EXPECT_TRUE(audio.IsOwnClipPlaying(source));
}

TEST_F(AudioSystemTest, StopSourceSilencesTheOwnClipAndEveryOneShot) {
  const SourceId effects = audio.CreateSource();
  const SourceId background = audio.CreateSource();
  ASSERT_NE(effects, background);
  audio.Play(background, music, true);
  audio.Play(effects, fanfare, true);
  audio.PlayOneShot(effects, tap);
  audio.PlayOneShot(effects, tap);
  device->Advance(10);
  audio.StopSource(effects);
  EXPECT_FALSE(audio.IsSourcePlaying(effects));
  EXPECT_FALSE(audio.IsOwnClipPlaying(effects));
  EXPECT_TRUE(audio.IsSourcePlaying(background));
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.1f);
}

TEST_F(AudioSystemTest, SourceVolumeScalesOwnClipAndOneShotsAndMasterScalesAll) {
  const SourceId effects = audio.CreateSource();
  const SourceId background = audio.CreateSource();
  audio.SetSourceVolume(effects, 0.5f);
  audio.Play(effects, fanfare, true);
  audio.PlayOneShot(effects, tap, 0.5f);
  audio.Play(background, music, true);
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.02f + 0.05f + 0.1f);
  audio.SetMasterVolume(0.0f);
  EXPECT_EQ(audio.MasterVolume(), 0.0f);
  EXPECT_EQ(At(device->Advance(2 * Mixer::kGlideFrames), 2 * Mixer::kGlideFrames - 1), 0.0f);
}

TEST_F(AudioSystemTest, ADestroyedSourceFallsSilentAndForgetsItsVolume) {
  const SourceId source = audio.CreateSource();
  audio.SetSourceVolume(source, 0.3f);
  audio.Play(source, music, true);
  audio.DestroySource(source);
  EXPECT_FALSE(audio.IsSourcePlaying(source));
  EXPECT_EQ(audio.SourceVolume(source), 1.0f);
  EXPECT_EQ(At(device->Advance(10), 9), 0.0f);
}

class BrokenDevice : public AudioDevice {
 public:
  void Start(Mixer&) override { throw AudioDeviceError("no sound card"); }
  void Stop() override {}
};

TEST(AudioSystemDeviceTest, ADeviceThatCannotOpenLeavesTheGameSilentNotBroken) {
  LogCapture log;
  AudioSystem audio;
  EXPECT_FALSE(audio.UseDevice(std::make_unique<BrokenDevice>()));
  EXPECT_EQ(audio.Device(), nullptr);
  EXPECT_EQ(log.CountContaining("no sound card", LogLevel::Error), 1);
  const auto& clip = audio.AddClip(ConstantClip("tap", 0.1f, 10));
  const SourceId source = audio.CreateSource();
  audio.PlayOneShot(source, &clip);
  EXPECT_TRUE(audio.IsSourcePlaying(source));
}

class CountingDevice : public AudioDevice {
 public:
  explicit CountingDevice(int& stops) : stops_(stops) {}
  void Start(Mixer&) override {}
  void Stop() override { ++stops_; }

 private:
  int& stops_;
};

TEST(AudioSystemDeviceTest, TheDeviceIsStoppedWhenReplacedAndWhenTheSystemGoes) {
  int firstStops = 0, secondStops = 0;
  {
    AudioSystem audio;
    audio.UseDevice(std::make_unique<CountingDevice>(firstStops));
    audio.UseDevice(std::make_unique<CountingDevice>(secondStops));
    EXPECT_EQ(firstStops, 1);
    EXPECT_EQ(secondStops, 0);
  }
  EXPECT_EQ(secondStops, 1);
}

}  // namespace
}  // namespace heelwell::engine

namespace heelwell::engine {
namespace {

// The game's recipes made on first look-up give the same clips, sample for sample, as making
// them all at once.
TEST(AudioSystemRecipesTest, ClipsMadeWhenFirstLookedUpAreTheSameAsMadeAtOnce) {
  const std::filesystem::path recipes =
      heelwell::testing::TestContentDir() / "sounds" / "sounds.json";
  AudioSystem audio;
  audio.LoadRecipes(recipes);
  std::vector<std::string> names;
  const std::vector<std::unique_ptr<AudioClip>> atOnce = SynthesizeAll(recipes);
  for (const auto& clip : atOnce) names.push_back(clip->name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(audio.ClipNames(), names) << "every sound is known before it is made";
  for (const auto& clip : atOnce) {
    const AudioClip* made = audio.FindClip(clip->name());
    ASSERT_NE(made, nullptr) << clip->name();
    EXPECT_EQ(made, audio.FindClip(clip->name())) << "made once";
    EXPECT_EQ(made->Channels(), clip->Channels());
    EXPECT_TRUE(std::equal(made->Samples().begin(), made->Samples().end(), clip->Samples().begin(),
                           clip->Samples().end()))
        << clip->name();
  }
  EXPECT_THROW(audio.LoadRecipes(recipes), std::invalid_argument) << "names already taken";
}

}  // namespace
}  // namespace heelwell::engine
