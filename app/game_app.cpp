#include "app/game_app.hpp"

#include <cstdio>

#include "engine/audio/audio_install.hpp"
#include "engine/content/content_library.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/visuals.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store.hpp"
#include "app/autoplay.hpp"
#include "app/recording/session_replay.hpp"
#include "app/game_runtime.hpp"
#include "backend/platform.hpp"

namespace heelwell::app {

std::filesystem::path ContentDir(const AppOptions& options) {
  return options.contentDir.empty() ? std::filesystem::path(HEELWELL_DEFAULT_CONTENT_DIR) : options.contentDir;
}

int CheckContent(const AppOptions& options) {
  // The same engine set-up as the game, so sprites and sound clips resolve as they will in play.
  engine::MemoryStore store;
  engine::AudioSystem audio;
  const std::filesystem::path content = ContentDir(options);
  try {
    audio.LoadRecipes(content / "sounds" / "sounds.json");
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  engine::WorldOptions wo;
  wo.contentRoot = content;
  wo.store = &store;
  engine::World world(std::move(wo));
  InstallEngineSystems(world, audio);
  const std::vector<engine::ContentError> errors = world.content().CheckAll();
  for (const auto& e : errors) std::printf("%s\n", e.ToString().c_str());
  if (!errors.empty()) {
    std::printf("content check: %zu error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("content check: all content is fine\n");
  return 0;
}

void InstallEngineSystems(engine::World& world, engine::AudioSystem& audio) {
  engine::InstallVisuals(world);
  engine::InstallInput(world);
  engine::InstallPhysics(world);
  engine::InstallAudio(world, audio);
}

int RunGame(const AppOptions& options) {
  if (!options.replay.empty()) return RunReplay(options);
  if (options.autoplay) return RunAutoplay(options);
  // Without a display and without a number of frames to run, the game shows itself playing.
  const char* kNoDisplay = "heelwell: no display, so the game plays itself headless (autoplay)\n";
  if (options.headless && !options.frames) {
    std::printf("%s", kNoDisplay);
    return RunAutoplay(options);
  }
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
  if (!game) {
    std::fprintf(stderr, "heelwell: %s\n", error.c_str());
    return 1;
  }
  if (game->headless() && !options.frames) {
    game.reset();
    std::printf("%s", kNoDisplay);
    return RunAutoplay(options);
  }
  const uint64_t frames = options.frames ? static_cast<uint64_t>(*options.frames) : 0;
  int shot = 0;
  while (frames == 0 || game->framesRun() < frames) {
    const bool everyShot = options.screenshotEvery > 0 &&
                           (game->framesRun() + 1) % static_cast<uint64_t>(options.screenshotEvery) == 0;
    if (!game->Frame(everyShot)) break;
    if (everyShot) {
      // A folder that cannot be made (a full disk) fails the screenshot, which says so; the game
      // goes on.
      std::error_code ec;
      std::filesystem::create_directories(options.screenshotDir, ec);
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", shot++);
      game->platform().SaveScreenshot(options.screenshotDir / name);
    }
  }
  if (!options.screenshot.empty()) game->Screenshot(options.screenshot);
  return 0;
}

}  // namespace heelwell::app
