#pragma once
// A copy of the game's content with one more level at the end, made only of content as a new
// contributor would add it (docs/ARCHITECTURE.md, "Adding a level"): a task template of its own,
// an entry at the end of the gameplay scene's level list, and a level button in the menu (listed
// in the menu's levelButtons, with its stars label). Any part can be left out, to make the content
// that the checks must refuse.
#include <filesystem>
#include <string>

namespace heelwell::testing {

struct ExtraLevelParts {
  bool levelEntry = true;  // the entry in the gameplay scene's level list (and its template)
  bool menuButton = true;  // the level button, in the menu's levelButtons
};

// The new level's task template, as the level list names it.
inline constexpr char kExtraLevelTemplate[] = "templates/levels/level10_wash_mud.json";

// Copies the game's content to `to` and adds the parts; returns the new level's number (the
// shipped count).
int CopyContentWithOneMoreLevel(const std::filesystem::path& to, ExtraLevelParts parts = {});

}  // namespace heelwell::testing
