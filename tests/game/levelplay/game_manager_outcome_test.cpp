// Completing, failing and leaving a level: panels, unlocking, coins, analytics and scene loads.
#include <gtest/gtest.h>

#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

// Plays levels to their end, or leaves them early, and checks what the player sees and what is
// stored. Finishing a level starts the fireworks at once, while the panel, the coins and the
// unlocking follow after a delay, so tests step time to just before and just after it. Level
// choice and progress pass through the settings store, which a newly built level then reads. Scene
// changes are checked after further frames have run.
class OutcomeTest : public ::testing::Test, public heelwell::testing::GameplayWorld {
 protected:
  bool Active(const char* name) { return Object(name).activeSelf(); }
  void Press(const char* button) { Object(button).GetComponent<engine::Button>()->onClick.Raise(); }
  int Coins() { return store().GetInt(keys::kTotalCoins); }
};

TEST_F(OutcomeTest, StartingALevelLogsItsNumber) {
  StartLevel(7);
  EXPECT_EQ(LevelEvents(), (std::vector<std::string>{"LevelStarted=Level7"}));
}

TEST_F(OutcomeTest, CompletionShowsFireworksAtOnceAndPaysAndUnlocksTwoSecondsLater) {
  // Level 3 is also the highest unlocked one here, which is what lets its completion open level 4.
  store().SetInt(keys::kUnlockedLevels, 3);
  store().SetInt(keys::kTotalCoins, 10);
  StartLevel(3);
  FinishLevel();
  EXPECT_TRUE(Active("Fireworks"));
  EXPECT_FALSE(Active("LevelCompletePanel"));

  const float atFireworks = manager().currentTime;
  StepSeconds(1.9f);
  EXPECT_FALSE(Active("LevelCompletePanel"));
  EXPECT_EQ(Coins(), 10);
  EXPECT_EQ(store().GetInt(keys::kUnlockedLevels), 3);
  EXPECT_LT(manager().currentTime, atFireworks - 1.8f) << "the clock runs during the fireworks";

  // 1.9 + 0.2 = 2.1 s, just past the two-second delay. Checking on both sides pins the delay down
  // without depending on an exact frame.
  StepSeconds(0.2f);
  EXPECT_TRUE(Active("LevelCompletePanel"));
  EXPECT_TRUE(manager().levelCompleted);
  EXPECT_EQ(Coins(), 60);
  EXPECT_EQ(store().GetInt(keys::kUnlockedLevels), 4);
  EXPECT_EQ(LevelEvents(),
            (std::vector<std::string>{"LevelStarted=Level3", "LevelCompleted=Level3"}));

  const float frozen = manager().currentTime;
  const std::string label = manager().timeCounterText->text;
  StepSeconds(3.0f);
  EXPECT_EQ(manager().currentTime, frozen) << "a completed level's clock stops for good";
  EXPECT_EQ(manager().timeCounterText->text, label);
}

TEST_F(OutcomeTest, TimeRunningOutDuringTheFireworksStaysUpOverTheLevelCompletePanel) {
  StartLevel(9);  // one task, 60 s
  StepSeconds(59.5f);
  FinishLevel();
  EXPECT_FALSE(Active("TimeoutPanel"));
  // At 60.5 s the clock is below zero, but only 1 s of the two-second delay has gone, so the level
  // is not yet completed and its clock still raises the panel.
  StepSeconds(1.0f);  // the clock runs out while the fireworks play
  EXPECT_TRUE(Active("TimeoutPanel"));
  EXPECT_FALSE(Active("LevelCompletePanel"));
  StepSeconds(1.1f);
  EXPECT_TRUE(Active("LevelCompletePanel"));
  EXPECT_TRUE(Active("TimeoutPanel")) << "completing does not take the time-out panel down";
  // A running clock would bring the panel back in the next frame, so its staying away shows that
  // the clock has stopped.
  Object("TimeoutPanel").SetActive(false);
  StepSeconds(1.0f);
  EXPECT_FALSE(Active("TimeoutPanel")) << "a completed level's clock raises nothing any more";
  EXPECT_EQ(manager().timeCounterText->text, "0");
}

struct UnlockCase {
  const char* name;
  int level;
  int unlocked;
  int expectedUnlocked;
  int expectedSaves;  // forced saves of the store
};

class UnlockTest : public OutcomeTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, UnlocksTheNextLevelOnlyFromTheHighestUnlockedOne) {
  const UnlockCase& c = GetParam();
  store().SetInt(keys::kUnlockedLevels, c.unlocked);
  StartLevel(c.level);
  FinishLevel();
  // Counted after the last task but before the delay ends, so the difference holds only the saves
  // made from then on.
  const int saves = store().saveCount();
  StepSeconds(2.1f);
  EXPECT_EQ(store().GetInt(keys::kUnlockedLevels), c.expectedUnlocked);
  EXPECT_EQ(store().saveCount() - saves, c.expectedSaves);
  EXPECT_EQ(Coins(), 50);
  EXPECT_EQ(LevelEvents().back(), "LevelCompleted=Level" + std::to_string(c.level));
}

// Level 3 with 3 unlocked raises the value to 4 with no forced save. Level 1 with 3 unlocked
// leaves it at 3. Level 9 has no successor, so the value stays at 9, and this case forces one
// save.
INSTANTIATE_TEST_SUITE_P(Levels, UnlockTest,
                         ::testing::Values(UnlockCase{"HighestUnlockedOpensTheNext", 3, 3, 4, 0},
                                           UnlockCase{"LowerLevelChangesNothing", 1, 3, 3, 0},
                                           UnlockCase{"LastLevelStaysLastAndSaves", 9, 9, 9, 1}),
                         [](const ::testing::TestParamInfo<UnlockCase>& info) {
                           return info.param.name;
                         });

TEST_F(OutcomeTest, NextLevelAfterTheLastBuildsLevelZero) {
  StartLevel(9);
  FinishLevel();
  StepSeconds(2.1f);
  // Taken after completion, because completing the last level forces a save of its own; the one
  // more expected below comes from the button alone.
  const int saves = store().saveCount();
  Press("NextButton");
  EXPECT_EQ(store().GetInt(keys::kSelectedLevel), 0);
  EXPECT_EQ(store().saveCount(), saves + 1) << "going round to level 0 is saved at once";
  Step();
  EXPECT_EQ(world().scenes().activeSceneBuildIndex(), kGameplayScene);
  EXPECT_EQ(manager().levelIndex, 0);
  EXPECT_EQ(manager().currentTasksListBackFoot.size(), 3u);
  EXPECT_EQ(LevelEvents().back(), "LevelStarted=Level0");
}

TEST_F(OutcomeTest, NextLevelGoesOneUpWithoutLookingAtTheUnlockedLevels) {
  // Level 5 is far above the unlocked 0, yet it gets selected. Unlike going round from 9 to 0,
  // this step forces no save.
  store().SetInt(keys::kUnlockedLevels, 0);
  StartLevel(4);
  const int saves = store().saveCount();
  manager().NextLevel();
  Step();
  EXPECT_EQ(store().GetInt(keys::kSelectedLevel), 5);
  EXPECT_EQ(store().saveCount(), saves);
  EXPECT_EQ(manager().levelIndex, 5);
}

TEST_F(OutcomeTest, GotoMenuKeepsTheLoadingOverlayUpTwoSecondsBeforeTheMenuLoads) {
  StartLevel(0);
  world().time().timeScale = 0;  // whatever froze the game, leaving sets it back
  Press("PauseMenuButton");
  EXPECT_EQ(world().time().timeScale, 1.0f);
  EXPECT_TRUE(Active("Loading"));
  StepSeconds(1.9f);
  EXPECT_EQ(world().scenes().activeSceneBuildIndex(), kGameplayScene);
  EXPECT_TRUE(Active("Loading"));
  StepSeconds(0.2f);
  EXPECT_EQ(world().scenes().activeSceneBuildIndex(), kMenuScene);
  EXPECT_NE(world().FindByName("Menu"), nullptr);
  EXPECT_FALSE(GameManager::instance) << "the level controller left with its scene";
}

TEST_F(OutcomeTest, RestartShowsTheOverlayAndBuildsTheSameLevelAgain) {
  StartLevel(1);
  // Gives the level some progress first, so that task index 0 and the starting snapshot afterwards
  // mean a fresh build.
  Report(CurrentTask());
  Press("RestartButton");
  EXPECT_TRUE(Active("Loading"));
  Step();
  EXPECT_EQ(manager().levelIndex, 1);
  EXPECT_EQ(manager().taskIndex, 0);
  EXPECT_EQ(Snapshot(), "back body0 b0:ft b1:f f0:-f f1:-f f2:-f");
  EXPECT_FALSE(Active("Loading"));
}

TEST_F(OutcomeTest, FailingShowsItsPanelAndLogsTheLevel) {
  StartLevel(6);
  // Opened by hand, so that finding it closed afterwards shows that failing closes it.
  Object("OutOfCashPanel").SetActive(true);
  manager().LevelFailed();
  EXPECT_TRUE(Active("LevelFailPanel"));
  EXPECT_FALSE(Active("OutOfCashPanel"));
  EXPECT_EQ(LevelEvents().back(), "LevelFailed=Level6");
}

}  // namespace
}  // namespace heelwell::game
