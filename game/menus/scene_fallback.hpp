#pragma once
// What the game does when a scene cannot be loaded (a damaged file that the start-up check had
// not reached yet): instead of leaving a loading panel up for ever, it returns to the main menu
// with a short notice. When the menu itself is what failed, the current scene starts again, so
// its loading panel is down and the player can try once more.
namespace heelwell::engine {
class World;
}

namespace heelwell::game {

inline constexpr int kMenuSceneIndex = 1;
inline constexpr char kSceneFailedNotice[] = "notice.scene_failed";  // a key of the string tables

void ReturnToMenuWhenASceneFails(engine::World& world);

}  // namespace heelwell::game
