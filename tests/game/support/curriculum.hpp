#pragma once
// The curriculum of the content under test (the shipped content, or the copy that a run on a copy
// of the content names, see tests/content_copies): tests that play or count every level read the
// number here, from the gameplay scene's level list, instead of pinning it.
#include <string>

namespace heelwell::game::testing {

// The number of levels; the test fails at once when the list cannot be read.
int ContentLevelCount();
// "Level0", "Level1"... for each level, as the analytics name them.
std::string LevelName(int level);

}  // namespace heelwell::game::testing
