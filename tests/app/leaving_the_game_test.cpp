// Leaving the game in the middle of a level, for another window or by minimising the window,
// pauses it (its pause panel shows and its clock stands), as the window's events reach the game
// and as a recorded session replays them; coming back leaves the resuming to the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_runtime.hpp"
#include "app/recording/session_recorder.hpp"
#include "engine/core/world.hpp"
#include "game/levelplay/game_manager.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

bool Shown(const engine::Ref<engine::GameObject>& panel) {
  return panel.Get() && panel->activeInHierarchy();
}

TEST(LeavingTheGame, ALevelUnderWayPausesWhenTheWindowLosesTheFocusOrIsMinimised) {
  for (const char* leaving : {session_events::kFocusLost, session_events::kBackground}) {
    testing::ScratchDir dir("heelwell-leaving");
    std::string error;
    std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
    ASSERT_NE(game, nullptr) << error;
    game::GameManager* level = game::GameManager::instance.Get();
    ASSERT_NE(level, nullptr) << "the autoplay reached no level";
    for (int i = 0; i < 30; ++i) game->Frame();
    ASSERT_FALSE(Shown(level->pausePanel));
    const float before = level->currentTime;
    ASSERT_TRUE(level->runningTime);

    game->ApplyEvent(leaving);
    for (int i = 0; i < 120; ++i) game->Frame();
    EXPECT_TRUE(Shown(level->pausePanel)) << leaving;
    EXPECT_FALSE(level->runningTime) << leaving;
    EXPECT_LE(before - level->currentTime, 1.0f / 30.0f) << leaving << ": the clock ran on";

    // Back again: still paused, until the player resumes; leaving again changes nothing.
    game->ApplyEvent(leaving == session_events::kBackground ? session_events::kForeground
                                                            : session_events::kFocusGained);
    game->ApplyEvent(leaving);
    game->Frame();
    EXPECT_TRUE(Shown(level->pausePanel)) << leaving;
    level->Resume();
    game->Frame();
    EXPECT_FALSE(Shown(level->pausePanel));
    EXPECT_TRUE(level->runningTime);
  }
}

TEST(LeavingTheGame, AFinishedLevelDoesNotPause) {
  testing::ScratchDir dir("heelwell-leaving");
  std::string error;
  std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  game::GameManager* level = game::GameManager::instance.Get();
  ASSERT_NE(level, nullptr);
  level->LevelCompleted();
  for (int i = 0; i < 200; ++i) game->Frame();
  game->ApplyEvent(session_events::kFocusLost);
  game->Frame();
  EXPECT_FALSE(Shown(level->pausePanel)) << "the level-complete panel stays as it is";
}

}  // namespace
}  // namespace heelwell::app
