// Scene and template files: any text must load cleanly or be refused with errors, never crash,
// and whatever loads must survive being instantiated, run for a frame and destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"

namespace {

struct Fixture {
  heelwell::engine::MemoryStore store;
  std::unique_ptr<heelwell::engine::World> world;
  Fixture() {
    heelwell::engine::Log::SetStderrLevel(heelwell::engine::LogLevel::Error);
    heelwell::engine::WorldOptions o;
    o.contentRoot = HEELWELL_FUZZ_CONTENT_DIR;
    o.store = &store;
    world = std::make_unique<heelwell::engine::World>(std::move(o));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  heelwell::engine::World& world = *f.world;
  std::vector<heelwell::engine::ContentError> errors;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto roots = world.content().LoadText("fuzz.json", text, &errors);
  if (roots.empty()) return 0;
  auto live = world.InstantiateAll(roots, nullptr);
  world.StepFixed();
  for (auto* root : roots) world.DestroyNow(root);
  for (auto* root : world.RootObjects()) world.DestroyNow(root);
  world.StepFixed();
  return 0;
}
