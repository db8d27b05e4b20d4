// The page's content is preloaded into the browser's file system.
#include "app/content_location.hpp"

namespace heelwell::app {

std::filesystem::path BuiltInContentDir() {
  return "/content";
}

}  // namespace heelwell::app
