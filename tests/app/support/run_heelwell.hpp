#pragma once
// Runs the real `heelwell` executable as a player would from a terminal: the exit code and
// everything it wrote (standard output and errors together).
#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"

namespace heelwell::testing {

struct HeelwellRun {
  int exitCode = -1;  // -1 when the process did not end by itself
  std::string output;
};

// `heelwell <args>` started in `workingDir`; the arguments are passed to the shell as written.
HeelwellRun RunHeelwell(const std::string& args, const std::filesystem::path& workingDir);
// The same with the executable at `executable` (a copy of the game put somewhere else).
HeelwellRun RunHeelwellAt(const std::filesystem::path& executable, const std::string& args,
                          const std::filesystem::path& workingDir);

}  // namespace heelwell::testing
