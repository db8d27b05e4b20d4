#pragma once
// What one run of heelwell is, decided in one place from its command line, with the options of
// the game that run builds. main() plans and launches (app/startup/launch.hpp); the runtime, the
// autoplay and the replay only serve what the plan asks of them.
//
//   refused        a bad command line: the reason and the usage on stderr, exit 2
//   help, version  printed, exit 0
//   check content  every content file loaded and checked, exit 1 on any error
//   replay         a recorded session played headless in a data folder of its own (0, 1 or 2)
//   autoplay       --autoplay, or --headless without --frames: the game plays itself headless in
//                  a profile of its own; 0 only when every level played was completed
//   game           a window, or --headless --frames N; a window's game that finds no display and
//                  has no --frames to run hands over to the autoplay (AutoplayInstead)
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace heelwell::app {

enum class RunKind { kRefused, kHelp, kVersion, kCheckContent, kReplay, kAutoplay, kGame };

struct LaunchPlan {
  RunKind kind = RunKind::kGame;
  // The options of the run's game: for the autoplay its own (AutoplayGameOptions), otherwise as
  // the command line gave them.
  AppOptions options;
  std::string refusal;           // kRefused: the one line that says what is wrong
  std::optional<int> lastLevel;  // the content's last level, when it was read (for the usage)
  // The autoplay stands in for a game that has no display: it says so first.
  bool noDisplay = false;
};

// The command line with a --level checked against the level list of the content the options
// name, as both the desktop's and the page's start-up read it; `lastLevel` gets that content's
// last level when it was read.
ParseResult ParseAgainstContent(const std::vector<std::string>& args,
                                std::optional<int>* lastLevel = nullptr);

// Parses `args` (ParseAgainstContent) and decides the run. Reads no more than the content's level
// list; opens nothing.
LaunchPlan PlanLaunch(const std::vector<std::string>& args);

// The plan of a game run that found no display and has no --frames: the autoplay instead.
LaunchPlan AutoplayInstead(const LaunchPlan& game);

// The options the autoplay's own game is made with: headless, full-screen ads offering their
// close at once (nobody watches them), and a profile of its own unless --data-dir names one, so
// a demonstration never changes a player's progress.
AppOptions AutoplayGameOptions(const AppOptions& options);

}  // namespace heelwell::app
