// The desktop's executable is the one the kernel ran, links resolved; without /proc to ask, the
// game is taken to be where the package installs it.
#include "app/content_location.hpp"

namespace heelwell::app {

std::filesystem::path BuiltInContentDir() {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ContentBeside(ec ? std::filesystem::path("/usr/games/heelwell") : executable);
}

}  // namespace heelwell::app
