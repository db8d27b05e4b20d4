#pragma once
// A world for tests: memory store, fixed step, and helpers that read as what a player does.
#include <filesystem>
#include <memory>
#include <span>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_list.hpp"
#include "engine/store/memory_store.hpp"
#include "support/test_content.hpp"

namespace heelwell::testing {

class TestWorld {
 public:
  // contentRoot: the game's content folder by default; tests may point at a fixture folder.
  explicit TestWorld(std::filesystem::path contentRoot = TestContentDir(),
                     uint64_t seed = engine::Random::kDefaultSeed);
  virtual ~TestWorld();

  engine::World& world() { return *world_; }
  engine::MemoryStore& store() { return store_; }

  // Sound: the clips of the content's sound recipes, played through a null device that every
  // Step advances by the step's share of a second, so a test can check what a player would hear.
  engine::AudioSystem& audio() { return audio_; }
  engine::Mixer& mixer() { return audio_.GetMixer(); }
  engine::NullAudioDevice& audioDevice() { return *audioDevice_; }
  // What the last frame drew.
  const engine::RenderList& renderList() const;

  void Step(int frames = 1);
  // Steps fixed frames until at least `seconds` of real (unscaled) time have passed.
  void StepSeconds(float seconds);

  // Pointer in window pixels (origin top-left); each call also steps one frame.
  void PressScreen(engine::Vec2 pixel);
  void DragToScreen(engine::Vec2 pixel);
  void ReleaseScreen();
  void TapScreen(engine::Vec2 pixel);
  // Only sets the pointer for the next frame, without stepping.
  void SetPointerScreen(engine::Vec2 pixel, bool down);

  // Pointer in world units, through the main camera (or the default view without one); each
  // call also steps one frame. Press puts the finger down, DragTo moves it while down, Release
  // lifts it where it is, Tap is a press and a release.
  void Press(float x, float y);
  void DragTo(float x, float y);
  void Release();
  void Tap(float x, float y);

 protected:
  engine::MemoryStore store_;
  engine::AudioSystem audio_;  // outlives the world, whose audio sources point into it
  engine::NullAudioDevice* audioDevice_ = nullptr;
  double audioFramesDue_ = 0;
  std::unique_ptr<engine::World> world_;
};

}  // namespace heelwell::testing
