#pragma once
// Runs the real `heelwell` executable as a player would from a terminal, in a scratch folder of
// its own: the exit code and everything it wrote (standard output and errors together).
#include <filesystem>
#include <string>

namespace heelwell::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "heelwell-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct HeelwellRun {
  int exitCode = -1;  // -1 when the process did not end by itself
  std::string output;
};

// `heelwell <args>` started in `workingDir` with `environment` ("NAME=value ..." put before the
// command, e.g. "HOME= XDG_DATA_HOME="). Arguments are passed to the shell as written.
HeelwellRun RunHeelwell(const std::string& args, const std::filesystem::path& workingDir,
                        const std::string& environment = "");

std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace heelwell::testing
