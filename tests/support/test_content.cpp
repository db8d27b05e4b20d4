/*
 * Picks the content folder for the test process and works out from its files how many frames a
 * splash check needs.
 */
#include "support/test_content.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/scratch_dir.hpp"

namespace heelwell::testing {

namespace fs = std::filesystem;

const fs::path& TestContentDir() {
  // The variable is read on the first call only; an empty value counts as unset.
  static const fs::path dir = [] {
    const char* chosen = std::getenv("HEELWELL_CONTENT_DIR");
    return fs::path(chosen && *chosen ? chosen : HEELWELL_TEST_CONTENT_DIR);
  }();
  return dir;
}

int SplashCheckFrames(const fs::path& content) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(content / "templates"))
    if (entry.is_regular_file() && entry.path().extension() == ".json") ++files;
  // Exceptions are off: unreadable JSON yields a non-object, and only templates are counted.
  const nlohmann::json build =
      nlohmann::json::parse(ReadWholeFile(content / "build.json"), nullptr, false);
  if (build.is_object() && build.contains("scenes") && build["scenes"].is_array())
    files += static_cast<int>(build["scenes"].size());
  // For example, 40 templates and 3 scenes give 1 + 43 + 2 = 46 frames.
  return 1 + files + 2;
}

}  // namespace heelwell::testing
