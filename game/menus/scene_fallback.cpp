#include "game/menus/scene_fallback.hpp"

#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "game/notices/notice_overlay.hpp"

namespace heelwell::game {

void ReturnToMenuWhenASceneFails(engine::World& world) {
  world.scenes().SetLoadFailedHandler([&world](int failed) {
    NoticeOverlay::Show(world, world.content().strings().Get(kSceneFailedNotice));
    engine::SceneManager& scenes = world.scenes();
    // The scene that is running loaded once, so it loads again (from the content cache).
    const int fallback =
        failed != kMenuSceneIndex ? kMenuSceneIndex : scenes.activeSceneBuildIndex();
    if (fallback >= 0 && fallback != failed) scenes.LoadScene(fallback);
  });
}

}  // namespace heelwell::game
