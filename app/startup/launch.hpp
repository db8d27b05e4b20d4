#pragma once
// Runs a launch plan: builds what the plan decided (the content check, the replay, the autoplay's
// game, the game in its window or headless for a number of frames) and returns the process's
// exit code. The only place where one kind of run hands over to another.
#include "app/startup/launch_plan.hpp"

namespace heelwell::app {

// The exit code of a copy that found another playing on its data folder (a bad command line is 2,
// a game that could not start or found its content damaged 1).
inline constexpr int kExitFolderInUse = 3;

int Launch(const LaunchPlan& plan);

// Makes the --screenshot-dir folder if it is not there; a one-line reason when it cannot be a
// folder of screenshots (it names a file, or it cannot be made), empty when it is ready or unset.
std::string PrepareScreenshotDir(const AppOptions& options);

}  // namespace heelwell::app
