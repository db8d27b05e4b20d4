// Stars as a player sees them: a level finished through the pointer earns stars by the time left,
// the level-complete panel shows them, and the menu's level button shows the best result.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_stars.hpp"
#include "game/menus/stars_label.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// The shown text of the StarsLabel for `level` (-1: the level-complete panel's), if one is active.
std::optional<std::string> StarsShown(engine::World& world, int level) {
  for (engine::GameObject* root : world.RootObjects()) {
    for (game::StarsLabel* label : root->GetComponentsInChildren<game::StarsLabel>())
      if (label->level == level && label->isActiveAndEnabled())
        if (auto* text = label->GetComponent<engine::Text>()) return text->text;
  }
  return std::nullopt;
}

TEST(Stars, ALevelFinishedEarnsStarsThePanelAndTheLevelButtonShowThem) {
  testing::ScratchDir dir("heelwell-stars");
  AppOptions options;
  options.dataDir = dir.path();
  options.level = 2;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  AutoplayOptions ao;
  ao.level = 2;
  std::FILE* out = std::tmpfile();
  const AutoplayReport report = PlayThrough(*game, ao, out);
  std::fclose(out);
  ASSERT_TRUE(report.allCompleted());
  // PlayThrough has taken the game back to the menu: the best result is on level 3's button.
  const int best = game::BestStars(game->store(), 2);
  EXPECT_GE(best, 1);
  // The level selection, as a player opens it.
  engine::World& world = game->world();
  ASSERT_TRUE(testing::TapButton(*game, "MainMenuManager", "PlayButton"));
  for (int i = 0; i < 30; ++i) game->Frame();
  EXPECT_EQ(StarsShown(world, 2), game::StarsText(best));
  EXPECT_EQ(StarsShown(world, 3), std::string()) << "a level never finished shows none";
}

TEST(Stars, TheLevelCompletePanelShowsTheStarsJustEarned) {
  testing::ScratchDir dir("heelwell-stars");
  std::string error;
  std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  game::GameManager* level = game::GameManager::instance.Get();
  ASSERT_NE(level, nullptr);
  const game::GameManager::Level* record = level->CurrentLevel();
  ASSERT_NE(record, nullptr);
  // Finished with a fifth of the time left: one star under a quarter.
  level->currentTime = record->levelCompletionTime * 0.2f;
  level->LevelCompleted();
  for (int i = 0; i < 180; ++i) game->Frame();
  ASSERT_TRUE(level->levelCompletePanel->activeInHierarchy());
  EXPECT_EQ(level->starsEarned, 1);
  EXPECT_EQ(StarsShown(game->world(), -1), game::StarsText(1));
  EXPECT_EQ(game::BestStars(game->store(), 0), 1);
}

}  // namespace
}  // namespace heelwell::app
