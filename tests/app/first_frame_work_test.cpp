// The start makes only what its first frames need: a sound is synthesised when it is first
// played, never because a scene names it; and pictures kept from an earlier run draw the very
// frames that rasterising them draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/mixer.hpp"
#include "support/headless_game.hpp"
#include "support/run_heelwell.hpp"
#include "support/scoped_variable.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

std::set<std::string> MadeClips(engine::AudioSystem& audio) {
  std::set<std::string> made;
  for (const std::string& name : audio.ClipNames())
    if (audio.FindClip(name)->Ready()) made.insert(name);
  return made;
}

std::set<std::string> StartedClips(engine::AudioSystem& audio) {
  std::set<std::string> started;
  for (const engine::MixerEvent& event : audio.GetMixer().Trace())
    if (event.kind == engine::MixerEvent::Kind::Started) started.insert(event.clip);
  return started;
}

TEST(FirstFrameWork, ASoundIsMadeWhenItIsFirstPlayedAndNoneBefore) {
  testing::HeadlessGame game;
  ASSERT_TRUE(game.made()) << game.error();
  engine::AudioSystem& audio = game->audio();
  EXPECT_TRUE(MadeClips(audio).empty()) << "the splash names its sounds, but none is made yet";
  ASSERT_TRUE(game->Frame(true));
  const std::set<std::string> first = StartedClips(audio);
  EXPECT_EQ(first, std::set<std::string>{"music"}) << "the splash's music starts at once";
  EXPECT_EQ(MadeClips(audio), first) << "the splash's button tap and the rest wait to be played";

  // Into the menu: the tap is heard, so it is made; still nothing that was not played.
  ASSERT_TRUE(game.Tap("SplashManager", "Tapped")) << "the splash takes a tap";
  game.Play(3.0);
  const std::set<std::string> later = StartedClips(audio);
  EXPECT_TRUE(later.count("buttonTap")) << "the tap was heard";
  EXPECT_EQ(MadeClips(audio), later);
}

// The same screenshot, to the byte, with no picture cache, a cold one and a warm one.
TEST(FirstFrameWork, HeadlessFramesDoNotDependOnThePictureCache) {
  testing::ScratchDir dir;
  const fs::path cache = dir.path() / "cache";
  auto shot = [&](const char* name, const char* cacheHome) {
    const testing::ScopedVariable xdg("XDG_CACHE_HOME", cacheHome);
    const testing::ScopedVariable home("HOME", cacheHome ? std::getenv("HOME") : nullptr);
    const fs::path file = dir.path() / (std::string(name) + ".png");
    const testing::HeelwellRun run =
        testing::RunHeelwell("--headless --frames 90 --data-dir " + (dir.path() / name).string() +
                                 " --screenshot " + file.string(),
                             dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return testing::ReadWholeFile(file);
  };
  const std::string uncached = shot("uncached", nullptr);
  ASSERT_FALSE(uncached.empty());
  EXPECT_FALSE(fs::exists(cache));
  const std::string cold = shot("cold", cache.c_str());
  const fs::path pictures = cache / "heelwell" / "pictures";
  ASSERT_TRUE(fs::is_directory(pictures)) << "the cold run keeps its pictures";
  EXPECT_FALSE(fs::is_empty(pictures));
  const std::string warm = shot("warm", cache.c_str());
  EXPECT_TRUE(cold == uncached) << "a cold cache changes no pixel";
  EXPECT_TRUE(warm == uncached) << "a warm cache changes no pixel";
}

}  // namespace
}  // namespace heelwell::app
