// A scene that cannot be loaded when the player asks for it (a damaged file the start-up check
// had not reached): the game goes back to the menu with a notice instead of leaving its loading
// panel up for ever.
#include "game/menus/scene_fallback.hpp"

#include <gtest/gtest.h>

#include "engine/content/scene_manager.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/menus/menus_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::game {
namespace {

using engine::Arg;
using testing::MenusWorld;

// The folder belongs to the fixture and the world to the test body, so the world is gone before
// its content folder is. The world cannot be a member, as a file has to be cut before the world is
// given the path.
class BrokenScene : public ::testing::Test {
 protected:
  heelwell::testing::ScratchDir dir;
};

TEST_F(BrokenScene, ALevelThatCannotLoadLeadsBackToAFreshMenuWithANotice) {
  // Only the level's file is cut; the splash and the menu still load, which StartMenu needs.
  heelwell::testing::CopyContentCuttingFile(dir.path(), "scenes/gameplay.json");
  MenusWorld w(dir.path());
  w.StartMenu();
  w.Tap("MainMenuManager", "PlayButton");
  w.Tap("MainMenuManager", "SelectLevel", Arg(int32_t{0}));
  // A Ref to the old menu, which turns false when that menu is destroyed. Waiting for the instance
  // alone would end at once, with the old menu still there.
  const engine::Ref<MainMenuManager> before = MainMenuManager::instance;
  ASSERT_TRUE(before->loadingPanel->activeInHierarchy()) << "the level is on its way";
  w.StepUntil([&] { return !before && MainMenuManager::instance; }, 5);

  EXPECT_EQ(w.Scene(), MenusWorld::kMenuScene);
  const MainMenuManager* menu = MainMenuManager::instance.Get();
  ASSERT_NE(menu, nullptr) << "a new menu was made";
  EXPECT_FALSE(menu->loadingPanel->activeInHierarchy()) << "no loading panel left up";
  EXPECT_TRUE(menu->menu->activeInHierarchy()) << "the main panel, ready for another choice";
  EXPECT_EQ(w.Notice(), "Sorry, that could not be opened");
  EXPECT_NE(w.FindButton("MainMenuManager", "PlayButton"), nullptr);
}

TEST_F(BrokenScene, AMenuThatCannotLoadStartsTheSplashAgainAndSaysSo) {
  heelwell::testing::CopyContentCuttingFile(dir.path(), "scenes/menu.json");
  MenusWorld w(dir.path());
  // StartMenu would throw here, because it waits for a menu scene that never arrives.
  w.StartSplash();
  const engine::Ref<SplashManager> before(w.world().FindObjectOfType<SplashManager>());
  w.Tap("SplashManager", "Tapped");
  ASSERT_TRUE(before->loadingPanel->activeInHierarchy());
  // Both halves are needed: the old splash gone and another one found. The scene index alone could
  // not tell the two apart.
  w.StepUntil([&] { return !before && w.world().FindObjectOfType<SplashManager>(); }, 5);
  const SplashManager* splash = w.world().FindObjectOfType<SplashManager>();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(w.Scene(), MenusWorld::kSplashScene);
  EXPECT_FALSE(splash->loadingPanel->activeInHierarchy()) << "a fresh splash to tap again";
  EXPECT_EQ(w.Notice(), "Sorry, that could not be opened");
  // One more frame gives a repeated request the chance to show up; without it a retry loop could
  // go unnoticed.
  w.Step();
  EXPECT_FALSE(w.world().scenes().loadPending()) << "the menu is not asked for again by itself";
}

}  // namespace
}  // namespace heelwell::game
