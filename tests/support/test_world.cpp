#include "support/test_world.hpp"

#include <cmath>

#include "engine/physics2d/physics2d.hpp"

namespace heelwell::testing {

TestWorld::TestWorld(std::filesystem::path contentRoot, uint64_t seed) {
  engine::WorldOptions options;
  options.contentRoot = std::move(contentRoot);
  options.store = &store_;
  options.seed = seed;
  world_ = std::make_unique<engine::World>(std::move(options));
  engine::InstallPhysics(*world_);
}

TestWorld::~TestWorld() { world_.reset(); }

void TestWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) world_->StepFixed();
}

void TestWorld::StepSeconds(float seconds) {
  const int frames = static_cast<int>(std::ceil(seconds / world_->fixedStep - 1e-4f));
  Step(frames);
}

void TestWorld::SetPointerScreen(engine::Vec2 pixel, bool down) {
  world_->pointer().screenPosition = pixel;
  world_->pointer().down = down;
}

void TestWorld::PressScreen(engine::Vec2 pixel) {
  SetPointerScreen(pixel, true);
  Step();
}

void TestWorld::DragToScreen(engine::Vec2 pixel) {
  SetPointerScreen(pixel, true);
  Step();
}

void TestWorld::ReleaseScreen() {
  world_->pointer().down = false;
  Step();
}

void TestWorld::TapScreen(engine::Vec2 pixel) {
  PressScreen(pixel);
  ReleaseScreen();
}

}  // namespace heelwell::testing
