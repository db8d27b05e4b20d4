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
std::string ExtraLevelTemplate(int level);

// Copies the game's content to `to` and adds the parts; returns the new level's number (the
// shipped count).
int CopyContentWithOneMoreLevel(const std::filesystem::path& to, ExtraLevelParts parts = {});

// The sixteenth procedure template, as an author adds one by copying a shipped one
// (docs/ARCHITECTURE.md, "Adding a procedure").
inline constexpr char kExtraProcedureTemplate[] = "templates/procedures/spray_shrink_twice.json";

// Copies the game's content to `to` and adds one procedure template.
void CopyContentWithOneMoreProcedure(const std::filesystem::path& to);

}  // namespace heelwell::testing
