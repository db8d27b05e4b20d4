/*
 * Runs the executable through the shell, waits for it to end, and hands back its exit code with
 * the text it wrote to a temporary output file.
 */
#include "support/run_heelwell.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace heelwell::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
  std::random_device rd;
  path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HeelwellRun RunHeelwell(const std::string& args, const fs::path& workingDir,
                        const std::string& environment) {
  const fs::path out = workingDir / ".heelwell-run-output";
  // The && keeps the program from starting in the wrong folder when cd fails. 2>&1 must follow the
  // file redirection, or errors would miss the file.
  const std::string command = "cd \"" + workingDir.string() + "\" && " + environment + " \"" +
                              HEELWELL_BINARY + "\" " + args + " >\"" + out.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  HeelwellRun run;
  // system() returns a wait status, not an exit code, so it has to be unpacked.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadWholeFile(out);
  std::error_code ec;
  fs::remove(out, ec);
  return run;
}

}  // namespace heelwell::testing
