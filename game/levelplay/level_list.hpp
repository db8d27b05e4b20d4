#pragma once
// How many levels the game has. The levels are the entries of the level list ("levels") of the
// GameManager in the gameplay scene, the scene after the menu in build.json; nothing else fixes
// their number. The menu's level buttons, the stars labels, the stored level numbers and the
// autoplay all follow that list, so a new level is content only (docs/ARCHITECTURE.md, "Adding a
// level").
//
// The count is read from the scene's file as authored, not from a loaded scene, so that the check
// of any file (the menu's, or a level list being edited) can compare with it before, or without,
// the gameplay scene being loaded.
#include <filesystem>
#include <string>

namespace heelwell::engine {
class World;
}

namespace heelwell::game {

// The gameplay scene's build index: the menu's level buttons load the scene after the menu.
inline constexpr int kGameplaySceneIndex = 2;

struct LevelCount {
  int count = 0;        // the entries of the level list; 0 when it could not be read
  std::string problem;  // why it could not be read, one line; empty when it was
  bool known() const { return problem.empty(); }
};

// Reads the count from the content folder `contentRoot` (build.json, then the gameplay scene).
LevelCount ReadLevelCount(const std::filesystem::path& contentRoot);
// Reads the world's count once, when it is first asked for, and keeps it for every later
// LevelsOf (the game's worlds install this when they are made, before any content loads).
void InstallLevelList(engine::World& world);
// The count of the world's content: as kept by InstallLevelList, or read now for a world without.
LevelCount LevelsOf(engine::World& world);

}  // namespace heelwell::game
