#include "app/startup/launch.hpp"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/session_replay.hpp"
#include "app/startup_files.hpp"
#include "backend/platform.hpp"
#include "engine/audio/audio_install.hpp"
#include "engine/audio/sound_synthesizer.hpp"
#include "engine/content/content_library.hpp"
#include "engine/content/string_tables.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/util/log.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/game_language.hpp"

namespace heelwell::app {
namespace {

constexpr char kNoDisplay[] =
    "heelwell: no display, so the game plays itself headless (autoplay)\n";

// Loads and checks every content file the game reads; prints each error.
int CheckContent(const AppOptions& options) {
  const std::filesystem::path content = ContentDir(options);
  std::vector<std::string> errors = ConfigProblems(content);
  // The same engine set-up as the game, so sprites and sound clips resolve as they will in play.
  engine::AudioSystem audio;
  std::string error;
  const std::filesystem::path recipes = SoundRecipesPath(content, &error);
  bool sounds = !recipes.empty();
  if (!sounds) errors.push_back(error);
  try {
    if (sounds) audio.AddClips(engine::SynthesizeAll(recipes));  // every one made
  } catch (const std::exception& e) {
    errors.emplace_back(e.what());
    sounds = false;
  }
  // Without the sounds every scene would fail on its sound names: those errors would say nothing.
  if (sounds) {
    engine::MemoryStore store;
    engine::WorldOptions wo;
    wo.contentRoot = content;
    wo.store = &store;
    engine::World world(std::move(wo));
    InstallEngineSystems(world, audio);
    game::InstallLevelList(world);
    for (const engine::ContentError& e : world.content().CheckAll()) errors.push_back(e.ToString());
  }
  for (const std::string& e : errors) std::printf("%s\n", e.c_str());
  if (!errors.empty()) {
    std::printf("content check: %zu error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("content check: all content is fine\n");
  return 0;
}

// Empty when the content folder is there; else the line that says where it was looked for.
std::string MissingContent(const AppOptions& options) {
  const std::filesystem::path content = ContentDir(options);
  std::error_code ec;
  if (std::filesystem::is_directory(content, ec)) return {};
  if (!options.contentDir.empty())
    return "the content folder " + content.string() + " is not there";
  return "the game's content is not in " + content.string() +
         ", beside the game; name its folder with --content-dir";
}

// The copy turned away because another holds its data folder: its line, and in a window a box in
// the player's language (the one asked for this run, else the system's: the stored choice is in
// the folder that this copy leaves alone).
void SayAlreadyRunning(const AppOptions& options, const std::string& line) {
  std::fprintf(stderr, "heelwell: %s\n", line.c_str());
  if (options.headless || options.autoplay) return;
  engine::StringTables texts;
  std::vector<engine::ContentError> ignored;
  texts.Load(ContentDir(options), &ignored);
  texts.Use(options.language.empty() ? game::SystemLanguage() : options.language);
  backend::ShowBoxWithoutWindow("Heelwell", texts.Get("app.already_running"));
}

// The game, or null with its exit code: 1 when it cannot start, kExitFolderInUse when another
// copy plays on its data folder.
std::unique_ptr<GameRuntime> MakeGame(const AppOptions& options, int* exitCode) {
  std::string error;
  bool folderInUse = false;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error, nullptr, &folderInUse);
  if (game) return game;
  if (folderInUse) {
    SayAlreadyRunning(options, error);
    *exitCode = kExitFolderInUse;
  } else {
    std::fprintf(stderr, "heelwell: %s\n", error.c_str());
    *exitCode = 1;
  }
  return nullptr;
}

// "all ten levels": the shipped game's count reads as a word, as a player would say it.
std::string AllLevels(int count) {
  static constexpr const char* kWords[] = {"no",   "one",    "two",   "three", "four",
                                           "five", "six",    "seven", "eight", "nine",
                                           "ten",  "eleven", "twelve"};
  const std::string number = count >= 0 && count <= 12 ? kWords[count] : std::to_string(count);
  return "all " + number + (count == 1 ? " level" : " levels");
}

int RunAutoplay(const LaunchPlan& plan) {
  if (plan.noDisplay) std::printf("%s", kNoDisplay);
  const AppOptions& o = plan.options;
  int refused = 0;
  std::unique_ptr<GameRuntime> game = MakeGame(o, &refused);
  if (!game) return refused;
  AutoplayOptions ao;
  ao.level = o.level;
  ao.screenshotDir = o.screenshotDir.empty() ? game->dataDir() / "screenshots" : o.screenshotDir;
  const std::string what =
      o.level ? engine::Str("level ", *o.level) : AllLevels(game::LevelsOf(game->world()).count);
  std::printf("autoplay: playing %s with the game's data in %s\n", what.c_str(),
              game->dataDir().string().c_str());
  std::printf("autoplay: a screenshot of every level goes to %s\n",
              ao.screenshotDir.string().c_str());
  std::fflush(stdout);
  const auto wallStart = std::chrono::steady_clock::now();
  const AutoplayReport report = PlayThrough(*game, ao, stdout);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  engine::Log::Info(engine::Str("autoplay: ", game->world().time().time, " s of game time in ",
                                wall, " s of wall time"));
  return report.allCompleted() && !game->contentBroken() ? 0 : 1;
}

// The main loop: frames until the game quits or --frames have run, with --screenshot-every's
// pictures written on the way and --screenshot's after the last frame.
int PlayFrames(GameRuntime& game, const AppOptions& options) {
  const uint64_t frames = options.frames ? static_cast<uint64_t>(*options.frames) : 0;
  const uint64_t every = static_cast<uint64_t>(options.screenshotEvery);
  bool shotsWritten = true;
  // Headless, the last frame is drawn in its frame when --screenshot wants it, so that a sound it
  // starts is made while it is drawn, and the picture is written from that drawing. (A window's
  // shown frame is drawn again: what a window holds after it is shown is not to be read.)
  const bool shotFromLastFrame = game.headless() && frames > 0 && !options.screenshot.empty();
  bool lastDrawn = false;
  while (frames == 0 || game.framesRun() < frames) {
    const bool everyShot = every > 0 && (game.framesRun() + 1) % every == 0;
    const bool last = shotFromLastFrame && game.framesRun() + 1 == frames;
    if (!game.Frame(everyShot || last)) break;
    lastDrawn = last;
    if (everyShot) {
      // Named by the frame they show, so a sequence sorts and says when each was taken; written
      // while the game goes on.
      char name[40];
      std::snprintf(name, sizeof name, "frame-%05llu.png",
                    static_cast<unsigned long long>(game.framesRun()));
      shotsWritten =
          game.platform().SaveScreenshotLater(options.screenshotDir / name) && shotsWritten;
    }
  }
  if (!game.platform().FinishScreenshots()) shotsWritten = false;
  if (game.contentBroken()) return 1;
  if (!options.screenshot.empty() &&
      !(lastDrawn ? game.platform().SaveScreenshot(options.screenshot)
                  : game.Screenshot(options.screenshot)))
    shotsWritten = false;
  return shotsWritten ? 0 : 1;
}

int RunGame(const LaunchPlan& plan) {
  int refused = 0;
  std::unique_ptr<GameRuntime> game = MakeGame(plan.options, &refused);
  if (!game) return refused;
  // The window was asked for and there is no display: without frames to run, the game plays
  // itself instead.
  if (game->headless() && !plan.options.frames) {
    game.reset();
    if (plan.options.screenshotEvery > 0) {
      std::fprintf(
          stderr,
          "heelwell: no display, and headless --screenshot-every needs --frames (without it "
          "the game plays itself and takes one screenshot of every level)\n");
      return 2;
    }
    return RunAutoplay(AutoplayInstead(plan));
  }
  return PlayFrames(*game, plan.options);
}

}  // namespace

std::string PrepareScreenshotDir(const AppOptions& options) {
  if (options.screenshotDir.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(options.screenshotDir, ec);
  if (std::filesystem::is_directory(options.screenshotDir)) return {};
  const std::string dir = options.screenshotDir.string();
  if (std::filesystem::exists(options.screenshotDir))
    return "option --screenshot-dir names '" + dir + "', which is not a folder";
  return "option --screenshot-dir: '" + dir + "' cannot be made" + (ec ? ": " + ec.message() : "");
}

int Launch(const LaunchPlan& plan) {
  switch (plan.kind) {
    case RunKind::kRefused:
      std::fprintf(stderr, "heelwell: %s\n%s", plan.refusal.c_str(), Usage(plan.lastLevel).c_str());
      return 2;
    case RunKind::kHelp:
      std::printf("Heelwell, a foot-care doctor game.\n%s", Usage(plan.lastLevel).c_str());
      return 0;
    case RunKind::kVersion:
      std::printf("heelwell %s\n", HEELWELL_VERSION);
      return 0;
    default:
      break;
  }
  if (std::string missing = MissingContent(plan.options); !missing.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", missing.c_str());
    return 1;
  }
  if (plan.kind == RunKind::kCheckContent) return CheckContent(plan.options);
  if (std::string problem = PrepareScreenshotDir(plan.options); !problem.empty()) {
    std::fprintf(stderr, "heelwell: %s\n", problem.c_str());
    return 2;
  }
  switch (plan.kind) {
    case RunKind::kReplay:
      return RunReplay(plan.options);
    case RunKind::kAutoplay:
      return RunAutoplay(plan);
    default:
      return RunGame(plan);
  }
}

}  // namespace heelwell::app
