/*
 * Goes up two levels from the executable: /usr/games/heelwell gives /usr/share/heelwell.
 */
#include "app/content_location.hpp"

namespace heelwell::app {

std::filesystem::path ContentBeside(const std::filesystem::path& executable) {
  return executable.parent_path().parent_path() / "share" / "heelwell";
}

}  // namespace heelwell::app
