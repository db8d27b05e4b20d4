/*
 * Runs the executable through the shell and collects its output by way of a file in the working
 * directory, so two runs at once need separate directories.
 */
#include "support/run_heelwell.hpp"

#include <sys/wait.h>

#include <cstdlib>

namespace heelwell::testing {

namespace fs = std::filesystem;

HeelwellRun RunHeelwell(const std::string& args, const fs::path& workingDir) {
  return RunHeelwellAt(HEELWELL_BINARY, args, workingDir);
}

HeelwellRun RunHeelwellAt(const fs::path& executable, const std::string& args,
                          const fs::path& workingDir) {
  const fs::path out = workingDir / ".heelwell-run-output";
  // The redirection is opened after the cd, so a relative workingDir would be applied twice.
  const std::string command = "cd \"" + workingDir.string() + "\" && \"" + executable.string() +
                              "\" " + args + " >\"" + out.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  HeelwellRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadWholeFile(out);
  std::error_code ec;
  fs::remove(out, ec);
  return run;
}

}  // namespace heelwell::testing
