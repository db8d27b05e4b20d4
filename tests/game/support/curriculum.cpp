/*
 * Counts the levels of the content under test and forms their names.
 */
#include "support/curriculum.hpp"

#include <cstdio>
#include <cstdlib>

#include "game/levelplay/level_list.hpp"
#include "support/test_content.hpp"

namespace heelwell::game::testing {

int ContentLevelCount() {
  // Read once per process; aborting on an unreadable list keeps a zero count from letting loops
  // over levels pass untested.
  static const int count = [] {
    const LevelCount levels = ReadLevelCount(heelwell::testing::TestContentDir());
    if (!levels.known()) {
      std::fprintf(stderr, "the content's level list: %s\n", levels.problem.c_str());
      std::abort();
    }
    return levels.count;
  }();
  return count;
}

std::string LevelName(int level) {
  return "Level" + std::to_string(level);
}

}  // namespace heelwell::game::testing
