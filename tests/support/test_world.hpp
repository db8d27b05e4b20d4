#pragma once
// A world for tests: memory store, fixed step, and helpers that read as what a player does.
#include <filesystem>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"

namespace heelwell::testing {

class TestWorld {
 public:
  // contentRoot: the game's content folder by default; tests may point at a fixture folder.
  explicit TestWorld(std::filesystem::path contentRoot = HEELWELL_TEST_CONTENT_DIR,
                     uint64_t seed = engine::Random::kDefaultSeed);
  virtual ~TestWorld();

  engine::World& world() { return *world_; }
  engine::MemoryStore& store() { return store_; }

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

 protected:
  engine::MemoryStore store_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace heelwell::testing
