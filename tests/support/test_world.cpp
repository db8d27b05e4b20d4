/*
 * Builds a world with audio, visuals and input for a test, and moves it on only when asked.
 * Pointer calls set the pointer state and then step the world, so each press or release is met by
 * a step of its own. Every step also advances a null audio device by the matching stretch of
 * sound, which keeps audio in time with the simulation without real playback.
 */
#include "support/test_world.hpp"

#include <cmath>
#include <map>
#include <vector>

#include "engine/audio/audio_install.hpp"
#include "engine/audio/sound_synthesizer.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/visuals.hpp"
#include "support/test_content.hpp"

namespace heelwell::testing {

namespace {

// The recipes are made once per test process and each world gets copies, so a test world costs
// a copy of the samples instead of a synthesis. A fixture folder without sound recipes of its own
// hears the game's sounds.
void AddContentClips(engine::AudioSystem& audio, const std::filesystem::path& contentRoot) {
  // Keyed by recipe file, so worlds with different content folders in one process do not share the
  // wrong sounds.
  static std::map<std::filesystem::path, std::vector<std::unique_ptr<engine::AudioClip>>> made;
  std::filesystem::path recipes = contentRoot / "sounds" / "sounds.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(recipes, ec))
    recipes = TestContentDir() / "sounds" / "sounds.json";
  auto it = made.find(recipes);
  if (it == made.end()) it = made.emplace(recipes, engine::SynthesizeAll(recipes)).first;
  for (const auto& clip : it->second) {
    const auto samples = clip->Samples();
    audio.AddClip(std::make_unique<engine::AudioClip>(
        clip->name(), clip->Channels(), std::vector<float>(samples.begin(), samples.end())));
  }
}

void InstallTestAudio(engine::World& world, engine::AudioSystem& audio,
                      engine::NullAudioDevice*& device) {
  auto owned = std::make_unique<engine::NullAudioDevice>();
  // The audio system takes ownership of the device; this plain pointer is kept so that Step can
  // advance it.
  device = owned.get();
  audio.UseDevice(std::move(owned));
  AddContentClips(audio, world.contentRoot());
  engine::InstallAudio(world, audio);
}

}  // namespace

TestWorld::TestWorld(std::filesystem::path contentRoot, uint64_t seed) {
  engine::WorldOptions options;
  options.contentRoot = std::move(contentRoot);
  options.store = &store_;
  options.seed = seed;
  world_ = std::make_unique<engine::World>(std::move(options));
  // The world must exist by now: its content root decides which sounds are loaded, and the
  // parameter has been moved from.
  InstallTestAudio(*world_, audio_, audioDevice_);
  engine::InstallVisuals(*world_);
  engine::InstallInput(*world_);
}

TestWorld::~TestWorld() {
  // The world goes first, while the store and audio system it was given are still alive.
  world_.reset();
}

const engine::RenderList& TestWorld::renderList() const {
  return world_->GetSystem<engine::RenderSystem>()->list();
}

void TestWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    world_->StepFixed();
    // The fraction of a sample frame left over is carried to the next step, so rounding never adds
    // up. If 735.5 are due each step, the device advances 735, then 736.
    audioFramesDue_ += static_cast<double>(world_->fixedStep) * engine::Mixer::kSampleRate;
    const int due = static_cast<int>(audioFramesDue_);
    audioFramesDue_ -= due;
    audioDevice_->Advance(due);
  }
}

void TestWorld::StepSeconds(float seconds) {
  // Rounds up to whole steps. The small allowance keeps float error from adding one: 30.00001
  // steps stay 30, while 2.5 become 3.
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

// The position is left alone, so the release happens where the pointer last was.
void TestWorld::ReleaseScreen() {
  world_->pointer().down = false;
  Step();
}

// Press and release are stepped separately; set together, the world would never see the pointer
// down.
void TestWorld::TapScreen(engine::Vec2 pixel) {
  PressScreen(pixel);
  ReleaseScreen();
}

// World coordinates are turned into screen pixels at the moment of the call, then take the same
// path as the screen versions.
void TestWorld::Press(float x, float y) {
  PressScreen(engine::WorldToScreenPoint(*world_, {x, y}));
}
void TestWorld::DragTo(float x, float y) {
  DragToScreen(engine::WorldToScreenPoint(*world_, {x, y}));
}
void TestWorld::Release() {
  ReleaseScreen();
}
void TestWorld::Tap(float x, float y) {
  Press(x, y);
  Release();
}

}  // namespace heelwell::testing
