/*
 * Plays clips through an AudioSystem into a NullAudioDevice, which mixes only when a test calls
 * Advance, so no sound card or real time is involved. Clips of constant level make the mix a plain
 * sum, and the sum tells which of them are sounding. Further cases hand the system devices that
 * fail or count their stops, to pin down who owns a device and when it is stopped. The last ones
 * load the game's real recipes and compare sounds made on first play with the same sounds made up
 * front.
 */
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
    // The raw pointer is taken before the move: from then on the system owns the device, and the
    // tests only borrow it to advance time.
    device = owned.get();
    ASSERT_TRUE(audio.UseDevice(std::move(owned)));
    // The system owns the clips and the fixture keeps their addresses, so adding a later clip must
    // not move an earlier one. The levels 0.1, 0.2 and 0.04 give a different sum for each mix the
    // tests listen to.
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
  // The names come back sorted, not in the order the clips were added, which was music, buttonTap,
  // levelComplete.
  EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"buttonTap", "levelComplete", "music"}));
}

TEST_F(AudioSystemTest, RefusesAClipWithoutANameOrWithATakenOne) {
  EXPECT_THROW(audio.AddClip(ConstantClip("music", 0.5f, 10)), std::invalid_argument);
  EXPECT_THROW(audio.AddClip(ConstantClip("", 0.5f, 10)), std::invalid_argument);
  // A null clip is refused with the same exception as a bad name, so a caller has one kind of
  // error to handle.
  EXPECT_THROW(audio.AddClip(nullptr), std::invalid_argument);
  EXPECT_EQ(audio.FindClip("music"), music) << "the first clip stays";
}

TEST_F(AudioSystemTest, PlayReplacesTheOwnClipWhileOneShotsPlayOn) {
  const SourceId source = audio.CreateSource();
  audio.Play(source, music, true);
  audio.PlayOneShot(source, tap);
  // Music and tap together: 0.1 + 0.2. The last of the ten frames is read.
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.3f);
  audio.Play(source, fanfare, false);
  // Fanfare has taken the music's place while the tap sounds on: 0.04 + 0.2. With the music still
  // there it would be 0.34, and with the tap cut off 0.04.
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
  // Mixes a few frames first, so that the stop meets voices already sounding, at 0.1 + 0.04 + 0.2
  // + 0.2 = 0.54.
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
  // The source's 0.5 applies to its own clip (0.04 × 0.5) and again on top of the one-shot's own
  // 0.5 (0.2 × 0.5 × 0.5); the other source keeps its full 0.1.
  EXPECT_FLOAT_EQ(At(device->Advance(10), 9), 0.02f + 0.05f + 0.1f);
  audio.SetMasterVolume(0.0f);
  EXPECT_EQ(audio.MasterVolume(), 0.0f);
  // A volume change glides over kGlideFrames, so silence is looked for at the end of twice that
  // time, not at once.
  EXPECT_EQ(At(device->Advance(2 * Mixer::kGlideFrames), 2 * Mixer::kGlideFrames - 1), 0.0f);
}

TEST_F(AudioSystemTest, ADestroyedSourceFallsSilentAndForgetsItsVolume) {
  const SourceId source = audio.CreateSource();
  audio.SetSourceVolume(source, 0.3f);
  audio.Play(source, music, true);
  audio.DestroySource(source);
  EXPECT_FALSE(audio.IsSourcePlaying(source));
  // A destroyed source can still be asked for its volume and answers with the default of 1, not
  // the 0.3 set before.
  EXPECT_EQ(audio.SourceVolume(source), 1.0f);
  EXPECT_EQ(At(device->Advance(10), 9), 0.0f);
}

// Stands in for a machine without a sound card: opening the device throws.
class BrokenDevice : public AudioDevice {
 public:
  void Start(Mixer&) override { throw AudioDeviceError("no sound card"); }
  void Stop() override {}
};

TEST(AudioSystemDeviceTest, ADeviceThatCannotOpenLeavesTheGameSilentNotBroken) {
  LogCapture log;
  AudioSystem audio;
  // UseDevice turns the exception into a logged error and a false result, and keeps no device; the
  // capture has to exist before this call to see the message.
  EXPECT_FALSE(audio.UseDevice(std::make_unique<BrokenDevice>()));
  EXPECT_EQ(audio.Device(), nullptr);
  EXPECT_EQ(log.CountContaining("no sound card", LogLevel::Error), 1);
  const auto& clip = audio.AddClip(ConstantClip("tap", 0.1f, 10));
  const SourceId source = audio.CreateSource();
  audio.PlayOneShot(source, &clip);
  // With no device nothing is mixed, so even this ten-frame clip never reaches its end and the
  // source still counts as playing.
  EXPECT_TRUE(audio.IsSourcePlaying(source));
}

// Counts its stops in an int owned by the test, because the system destroys the device and the
// count has to be read after that.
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
    // Replacing the device stops the old one exactly once and leaves the new one running.
    EXPECT_EQ(firstStops, 1);
    EXPECT_EQ(secondStops, 0);
  }
  EXPECT_EQ(secondStops, 1);
}

}  // namespace
}  // namespace heelwell::engine

namespace heelwell::engine {
namespace {

// The game's recipes are found at once and made only when first played: a sound looked up by a
// scene costs nothing, and one played sounds exactly as if it had been made at start-up, whether
// a worker makes it or the caller of Play does.
TEST(AudioSystemRecipesTest, ASoundIsMadeOnlyWhenFirstPlayedAndSoundsTheSameAsMadeAtOnce) {
  const std::filesystem::path recipes =
      heelwell::testing::TestContentDir() / "sounds" / "sounds.json";
  // The reference: the same recipes made up front, for comparing names, lengths and samples.
  const std::vector<std::unique_ptr<AudioClip>> atOnce = SynthesizeAll(recipes);
  std::vector<std::string> names;
  for (const auto& clip : atOnce) names.push_back(clip->name());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> played = {"music", "buttonTap", "levelComplete"};

  // What the made-at-once clips sound like, played the same way.
  auto mix = [&played](AudioSystem& audio, NullAudioDevice& device) {
    const SourceId source = audio.CreateSource();
    audio.Play(source, audio.FindClip(played[0]), true);
    for (size_t i = 1; i < played.size(); ++i)
      audio.PlayOneShot(source, audio.FindClip(played[i]), 0.5f);
    // The samples are copied out because the device keeps only its last Advance.
    const auto out = device.Advance(30000);
    return std::vector<float>(out.begin(), out.end());
  };
  AudioSystem eager;
  auto eagerDevice = std::make_unique<NullAudioDevice>();
  NullAudioDevice& eagerOut = *eagerDevice;
  eager.UseDevice(std::move(eagerDevice));
  // The eager system takes ownership of its clips, so it gets copies; the originals are still
  // needed for the comparisons below.
  for (const auto& clip : atOnce)
    eager.AddClip(std::make_unique<AudioClip>(
        clip->name(), clip->Channels(),
        std::vector<float>(clip->Samples().begin(), clip->Samples().end())));
  const std::vector<float> expected = mix(eager, eagerOut);

  for (const bool onWorker : {false, true}) {
    SCOPED_TRACE(onWorker ? "made on the worker" : "made by Play");
    AudioSystem audio;
    auto owned = std::make_unique<NullAudioDevice>();
    NullAudioDevice& device = *owned;
    audio.UseDevice(std::move(owned));
    // The worker is switched on before the recipes are loaded, as in the next test.
    if (onWorker) audio.MakeSoundsOnAWorker();
    audio.LoadRecipes(recipes);
    EXPECT_EQ(audio.ClipNames(), names) << "every sound is known before it is made";
    for (const std::string& name : names) {
      const AudioClip* found = audio.FindClip(name);
      ASSERT_NE(found, nullptr) << name;
      EXPECT_EQ(found, audio.FindClip(name)) << "one clip per sound";
      const auto& same = *std::find_if(atOnce.begin(), atOnce.end(),
                                       [&](const auto& clip) { return clip->name() == name; });
      EXPECT_EQ(found->Frames(), same->Frames()) << name << ": its length is known unmade";
      EXPECT_EQ(found->Channels(), same->Channels()) << name;
    }
    // Holds with the worker too: loading recipes and asking for lengths must not set it to work.
    EXPECT_EQ(audio.MadeClipCount(), 0u) << "looking sounds up makes none";

    // Compared exactly and from the first frame, so a voice kept silent while the worker was still
    // busy would fail here.
    EXPECT_EQ(mix(audio, device), expected) << "heard sample for sample as made at once";
    EXPECT_EQ(audio.MadeClipCount(), played.size()) << "only the sounds played are made";
    for (const std::string& name : played) {
      const auto& same = *std::find_if(atOnce.begin(), atOnce.end(),
                                       [&](const auto& clip) { return clip->name() == name; });
      const AudioClip* made = audio.FindClip(name);
      EXPECT_TRUE(made->Ready()) << name;
      EXPECT_TRUE(std::equal(made->Samples().begin(), made->Samples().end(),
                             same->Samples().begin(), same->Samples().end()))
          << name;
    }
    EXPECT_THROW(audio.LoadRecipes(recipes), std::invalid_argument) << "names already taken";
  }
}

// A system that goes while its worker is making sounds stops it there (its destructor returns)
// and leaves no clip made in part.
TEST(AudioSystemRecipesTest, GoingWhileASoundIsMadeStopsTheWorker) {
  const std::filesystem::path recipes =
      heelwell::testing::TestContentDir() / "sounds" / "sounds.json";
  // Several rounds, since how far the worker gets before the system is destroyed at the end of
  // each differs with thread timing.
  for (int round = 0; round < 3; ++round) {
    AudioSystem audio;
    audio.UseDevice(std::make_unique<NullAudioDevice>());
    audio.MakeSoundsOnAWorker();
    audio.LoadRecipes(recipes);
    const SourceId source = audio.CreateSource();
    for (const std::string& name : audio.ClipNames())
      audio.PlayOneShot(source, audio.FindClip(name));
    // Whatever the worker had got to, no clip is ready with less than all of its samples.
    for (const std::string& name : audio.ClipNames()) {
      const AudioClip* clip = audio.FindClip(name);
      // Ready is asked first because Samples makes an unmade clip on the calling thread, which
      // would hide how far the worker had got.
      if (clip->Ready()) {
        EXPECT_EQ(clip->Samples().size(), static_cast<size_t>(clip->Frames() * clip->Channels()));
      }
    }
  }
}

}  // namespace
}  // namespace heelwell::engine
