#include "app/game_app.hpp"

#include <cstdio>

#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store.hpp"

namespace heelwell::app {

std::filesystem::path ContentDir(const AppOptions& options) {
  return options.contentDir.empty() ? std::filesystem::path(HEELWELL_DEFAULT_CONTENT_DIR) : options.contentDir;
}

int CheckContent(const AppOptions& options) {
  engine::MemoryStore store;
  engine::WorldOptions wo;
  wo.contentRoot = ContentDir(options);
  wo.store = &store;
  engine::World world(std::move(wo));
  const std::vector<engine::ContentError> errors = world.content().CheckAll();
  for (const auto& e : errors) std::printf("%s\n", e.ToString().c_str());
  if (!errors.empty()) {
    std::printf("content check: %zu error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("content check: all content is fine\n");
  return 0;
}

int RunGame(const AppOptions& options) {
  const std::filesystem::path dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::Open(dataDir / "settings.db");

  engine::WorldOptions wo;
  wo.contentRoot = ContentDir(options);
  wo.store = store.get();
  if (options.seed) wo.seed = *options.seed;
  engine::World world(std::move(wo));

  world.scenes().LoadScene(0);
  const int frames = options.frames.value_or(600);
  for (int i = 0; i < frames; ++i) world.StepFixed();
  store->Save();
  return 0;
}

}  // namespace heelwell::app
