#include "backend/audio/sdl_audio_device.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/audio/sound_synthesizer.hpp"
#include "support/test_content.hpp"

namespace heelwell::backend {
namespace {

using engine::AudioClip;
using engine::Mixer;

const std::filesystem::path kRecipes =
    heelwell::testing::TestContentDir() / "sounds" / "sounds.json";

// The tests never open a real sound card.
class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// The same sounds started the same way, heard through SDL's callback thread and through the
// headless device: the game must sound the same on both.
TEST_F(SdlAudioDeviceTest, PlaysExactlyWhatTheHeadlessDeviceMixes) {
  const auto clips = engine::SynthesizeAll(kRecipes);
  auto find = [&](const std::string& name) -> const AudioClip* {
    for (const auto& clip : clips)
      if (clip->name() == name) return clip.get();
    return nullptr;
  };
  constexpr int kFrames = 44100 / 2;
  auto start = [&](Mixer& mixer) {
    mixer.SetSourceVolume(1, 0.2f);
    mixer.Play(find("music"), 1.0f, true, 1);
    mixer.Play(find("buttonTap"), 1.0f, false, 2);
    mixer.Play(find("pimplePop"), 0.8f, false, 3);
    mixer.Play(find("perfumeSpray"), 0.5f, false, 3);
  };

  Mixer headlessMixer;
  engine::NullAudioDevice headless;
  headless.Start(headlessMixer);
  start(headlessMixer);
  const auto expectedSpan = headless.Advance(kFrames);
  const std::vector<float> expected(expectedSpan.begin(), expectedSpan.end());

  Mixer sdlMixer;
  start(sdlMixer);
  std::mutex mutex;
  std::condition_variable enough;
  std::vector<float> heard;
  SdlAudioDevice device(1024);  // blocks twice the headless device's: the split must not matter
  device.SetMonitor([&](const float* block, int frames) {
    std::lock_guard lock(mutex);
    heard.insert(heard.end(), block, block + 2 * frames);
    if (heard.size() >= expected.size()) enough.notify_one();
  });
  device.Start(sdlMixer);
  ASSERT_TRUE(device.Running());
  {
    std::unique_lock lock(mutex);
    // The dummy driver runs at the pace of a sound card: half a second of sound takes about that.
    ASSERT_TRUE(enough.wait_for(lock, std::chrono::seconds(20),
                                [&] { return heard.size() >= expected.size(); }));
  }
  device.Stop();
  EXPECT_FALSE(device.Running());
  heard.resize(expected.size());
  int differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += heard[i] != expected[i];
  EXPECT_EQ(differing, 0);
  EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.05f) << "something was heard";
}

TEST_F(SdlAudioDeviceTest, StopsCleanlyAndCanStartAgain) {
  Mixer mixer;
  SdlAudioDevice device;
  device.Stop();  // not started: nothing to do
  device.Start(mixer);
  device.Start(mixer);  // a second start reopens
  EXPECT_TRUE(device.Running());
  device.Stop();
  device.Stop();
  EXPECT_FALSE(device.Running());
}

TEST_F(SdlAudioDeviceTest, AnUnavailableDriverIsReportedAndTheGameRunsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::AudioSystem audio;
  EXPECT_FALSE(audio.UseDevice(std::make_unique<SdlAudioDevice>()));
  EXPECT_EQ(audio.Device(), nullptr);
  Mixer mixer;
  SdlAudioDevice device;
  EXPECT_THROW(device.Start(mixer), engine::AudioDeviceError);
  EXPECT_FALSE(device.Running());
}

}  // namespace
}  // namespace heelwell::backend
