/*
 * Turns the parsed options into one run of the program and the outcome into an exit code. RunGame
 * hands replays and autoplay to their own runners and otherwise steps a GameRuntime frame by
 * frame, saving screenshots on the way. CheckContent builds a world with no game running in it and
 * reports what is wrong with the content. PrepareScreenshotDir and CheckLanguage vet single
 * options and answer with an error text, empty when there is nothing to report.
 */
#include "app/game_app.hpp"

#include <cstdio>

#include "engine/audio/audio_install.hpp"
#include "engine/audio/sound_synthesizer.hpp"
#include "engine/content/content_library.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/ui/visuals.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store.hpp"
#include "app/autoplay.hpp"
#include "app/session_replay.hpp"
#include "app/game_runtime.hpp"
#include "backend/platform.hpp"

namespace heelwell::app {

std::filesystem::path ContentDir(const AppOptions& options) {
  return options.contentDir.empty() ? std::filesystem::path(HEELWELL_DEFAULT_CONTENT_DIR) : options.contentDir;
}

int CheckContent(const AppOptions& options) {
  // The same engine set-up as the game, so sprites and sound clips resolve as they will in play.
  engine::MemoryStore store;
  // Declared before the world, like the store, so that both outlive it: locals are destroyed in
  // reverse order, and the world is given the store's address.
  engine::AudioSystem audio;
  const std::filesystem::path content = ContentDir(options);
  try {
    // A recipe that fails to synthesise throws, which ends the check here with its message, before
    // the other content is looked at.
    audio.AddClips(engine::SynthesizeAll(content / "sounds" / "sounds.json"));  // every one made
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

std::string PrepareScreenshotDir(const AppOptions& options) {
  if (options.screenshotDir.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(options.screenshotDir, ec);
  // The folder's presence decides, not ec, which only supplies the reason in the last message.
  if (std::filesystem::is_directory(options.screenshotDir)) return {};
  const std::string dir = options.screenshotDir.string();
  if (std::filesystem::exists(options.screenshotDir))
    return "option --screenshot-dir names '" + dir + "', which is not a folder";
  return "option --screenshot-dir: '" + dir + "' cannot be made" + (ec ? ": " + ec.message() : "");
}

std::string CheckLanguage(const AppOptions& options) {
  if (options.language.empty()) return {};
  engine::StringTables strings;
  strings.Load(ContentDir(options), nullptr);
  // Content without any text tables accepts every language, as there is nothing to match against.
  if (strings.empty() || !strings.Match(options.language).empty()) return {};
  std::string known;
  for (const auto& l : strings.languages()) known += (known.empty() ? "" : ", ") + l.code;
  return "option --lang: the game has no texts in '" + options.language + "' (it has " + known + ")";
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
    // Ends this game now, saving its store and dropping its folder lock, rather than leaving it
    // alive until autoplay returns.
    game.reset();
    if (options.screenshotEvery > 0) {
      std::fprintf(
          stderr,
          "heelwell: no display, and headless --screenshot-every needs --frames (without it "
          "the game plays itself and takes one screenshot of every level)\n");
      return 2;
    }
    std::printf("%s", kNoDisplay);
    return RunAutoplay(options);
  }
  // Zero stands for no limit: the loop then runs until Frame returns false.
  const uint64_t frames = options.frames ? static_cast<uint64_t>(*options.frames) : 0;
  const uint64_t every = static_cast<uint64_t>(options.screenshotEvery);
  bool shotsWritten = true;
  while (frames == 0 || game->framesRun() < frames) {
    // Frame raises the count, so the frame about to run is framesRun() + 1: with every at 30, a
    // count of 29 asks for a drawn frame, saved as frame-00030.png. Headless frames are drawn only
    // when asked.
    const bool everyShot = every > 0 && (game->framesRun() + 1) % every == 0;
    if (!game->Frame(everyShot)) break;
    if (everyShot) {
      // Named by the frame they show, so a sequence sorts and says when each was taken; written
      // while the game goes on.
      char name[40];
      std::snprintf(name, sizeof name, "frame-%05llu.png",
                    static_cast<unsigned long long>(game->framesRun()));
      // The save stands left of && so that one failed shot does not stop the later ones from being
      // written.
      shotsWritten = game->platform().SaveScreenshotLater(options.screenshotDir / name) && shotsWritten;
    }
  }
  if (!game->platform().FinishScreenshots()) shotsWritten = false;
  if (game->contentBroken()) return 1;
  // Screenshot draws the scene itself, so a headless run that drew no frames still gets its final
  // picture.
  if (!options.screenshot.empty() && !game->Screenshot(options.screenshot)) shotsWritten = false;
  return shotsWritten ? 0 : 1;
}

}  // namespace heelwell::app
