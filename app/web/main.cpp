// heelwell in the browser: the page passes the options of its address as the command line
// (index.html); the browser drives the frames, and after each frame's commit what changed in the
// data folder is written through to the browser's storage. With ?autoplay the game first plays
// itself through real mouse events on the canvas, at the fixed step, in a profile of its own, a
// level per browser frame.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "backend/web/page.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/access_settings.hpp"
#include "game/state/settings_keys.hpp"

namespace {

using namespace heelwell;

std::unique_ptr<app::GameRuntime> runtime;

// The autoplay's own progress, apart from the player's, as on the desktop.
std::filesystem::path AutoplayDataDir() {
  return std::filesystem::path(backend::web::kDataDir) / "autoplay";
}

bool MakeGame(const app::AppOptions& options) {
  std::string error;
  runtime = app::GameRuntime::Create(options, &error);
  if (!runtime) std::fprintf(stderr, "heelwell: %s\n", error.c_str());
  return runtime != nullptr;
}

// The autoplay plays a level in each of the browser's frames, without handing those frames to
// the game: its pointer events reach the canvas at once, so nothing waits for the display. Between
// two levels the page shows the last picture and the run's progress, and stores it.
std::unique_ptr<app::AutoplayRun> autoplay;

bool StartAutoplay(app::AppOptions options) {
  options.dataDir = AutoplayDataDir();
  options = app::AutoplayGameOptions(options);
  options.headless = false;        // the canvas, whose events are the finger
  options.ads += ",autoclose=on";  // nobody closes the ads, as headless
  if (!MakeGame(options)) return false;
  app::AutoplayOptions played;
  played.level = options.level;
  played.finger = [](engine::Vec2 pixel, bool down) {
    backend::web::SendPointer(pixel.x, pixel.y, down);
  };
  autoplay = std::make_unique<app::AutoplayRun>(*runtime, played, stdout);
  backend::web::ShowProgress("Autoplay: starting", 0);
  return true;
}

// One level of the autoplay; once it is over the game goes on in its profile, for a look.
void AutoplayStep() {
  const bool more = autoplay->Next();
  const app::AutoplayReport& report = autoplay->report();
  const int done = static_cast<int>(report.levels.size());
  if (more) {
    backend::web::ShowProgress(engine::Str("Autoplay: ", done, " of ", report.wanted, " levels"),
                               static_cast<double>(done) / report.wanted);
  } else {
    backend::web::ShowProgress("", 1);
    autoplay.reset();
  }
}

}  // namespace

// What the page's tests read back: {"coins":..,"unlocked":..,"level":..,"scene":..} of the running
// game (the store's coins, highest unlocked level and chosen level; the build index of the scene),
// and in a level "clock" (seconds left) and "paused" (its pause panel is up).
extern "C" const char* heelwell_state() {
  static std::string text;
  if (!runtime) return "{}";
  const engine::SettingsStore& store = runtime->store();
  text = engine::Str("{\"coins\":", store.GetInt(game::keys::kTotalCoins),
                     ",\"unlocked\":", store.GetInt(game::keys::kUnlockedLevels),
                     ",\"level\":", store.GetInt(game::keys::kSelectedLevel),
                     ",\"scene\":", runtime->world().scenes().activeSceneBuildIndex());
  if (const game::GameManager* level = game::GameManager::instance.Get()) {
    const engine::GameObject* panel = level->pausePanel.Get();
    text += engine::Str(",\"clock\":", level->currentTime,
                        ",\"paused\":", panel && panel->activeInHierarchy() ? "true" : "false");
  }
  text += "}";
  return text.c_str();
}

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // As the desktop reads it: a --level is one of the content's levels.
  app::ParseResult parsed = app::ParseAgainstContent(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", parsed.error.c_str());
    return 2;
  }
  app::AppOptions options = parsed.options;
  if (options.dataDir.empty()) options.dataDir = backend::web::kDataDir;
  // ?profile=autoplay: the autoplay's own progress, to look at it (the page's only other profile).
  if (options.dataDir == "autoplay") options.dataDir = AutoplayDataDir();
  // Without a choice of the player's, the game's motion follows the system's wish.
  game::access::SetSystemPrefersReducedMotion(backend::web::PrefersReducedMotion());
  if (options.autoplay ? !StartAutoplay(options) : !MakeGame(options)) return 1;
  backend::web::RunMainLoop([] {
    bool running = true;
    if (autoplay)
      AutoplayStep();
    else
      running = runtime->Frame();
    backend::web::PersistData();
    return running;
  });
}
