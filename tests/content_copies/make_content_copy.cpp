// Makes a copy of the game's content changed as a contributor following docs/ARCHITECTURE.md
// would change it, for the suites that run again on it:
//   make_content_copy one-more-level|one-more-procedure DIR     (DIR is made afresh)
#include <filesystem>
#include <iostream>
#include <string>

#include "support/extra_level.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind != "one-more-level" && kind != "one-more-procedure") {
    std::cerr << "usage: make_content_copy one-more-level|one-more-procedure DIR\n";
    return 2;
  }
  const fs::path to = argv[2];
  try {
    fs::remove_all(to);
    if (to.has_parent_path()) fs::create_directories(to.parent_path());
    if (kind == "one-more-level")
      heelwell::testing::CopyContentWithOneMoreLevel(to);
    else
      heelwell::testing::CopyContentWithOneMoreProcedure(to);
  } catch (const std::exception& e) {
    std::cerr << "make_content_copy: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
