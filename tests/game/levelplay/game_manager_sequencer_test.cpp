// The task sequencer through real content: the fixture's gameplay scene and task templates.
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/task_script.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;

// One report and what is on screen after it (see GameplayWorld::Snapshot for the notation).
struct ReportStep {
  // "task": the current task object; "tool": its tool holder; "b<i>"/"f<i>": that task object;
  // "none": a report without an object; "wait": no report, 2.5 s pass.
  const char* report;
  const char* expected;
};

struct SequencerCase {
  const char* name;
  int level;  // of the fixture scene
  int character;
  const char* atStart;
  std::vector<ReportStep> steps;
  int completions;  // "LevelCompleted" events once everything has settled
};

class SequencerTest : public ::testing::TestWithParam<SequencerCase>,
                      public heelwell::testing::GameplayWorld {
 protected:
  GameObject* Pick(const std::string& what) {
    GameManager& gm = manager();
    if (what == "task") return CurrentTask();
    if (what == "tool") return CurrentTask()->GetComponent<TaskScript>()->toolData.Get();
    if (what == "none") return nullptr;
    const auto& list = what[0] == 'b' ? gm.currentTasksListBackFoot : gm.currentTasksListFrontFoot;
    return list.at(std::stoul(what.substr(1))).Get();
  }
};

TEST_P(SequencerTest, ShowsWhatEachReportLeavesOnScreen) {
  const SequencerCase& c = GetParam();
  StartLevel(c.level, c.character);
  EXPECT_EQ(Snapshot(), c.atStart) << "at the start";
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const std::string what = c.steps[i].report;
    if (what == "wait") {
      StepSeconds(2.5f);
    } else {
      GameObject* go = Pick(what);
      ASSERT_TRUE(go || what == "none") << "step " << i << ": nothing to report as " << what;
      Report(go);
    }
    EXPECT_EQ(Snapshot(), c.steps[i].expected) << "after step " << i << " (" << what << ")";
  }
  StepSeconds(2.5f);
  int completions = 0;
  for (const std::string& e : LevelEvents()) completions += e.rfind("LevelCompleted=", 0) == 0;
  EXPECT_EQ(completions, c.completions);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SequencerTest,
    ::testing::Values(
        SequencerCase{"ThreeBackFootTasks",
                      0,
                      1,
                      "back body1 b0:ft b1:f b2:f",
                      {{"task", "back body1 b0:x b1:ft b2:f"},
                       {"task", "back body1 b0:x b1:x b2:ft"},
                       {"task", "back body1 b0:x b1:x b2:x fireworks"}},
                      1},
        // The second report hands in only the tool: the task's artwork leaves with the back foot.
        SequencerCase{"TwoBackThenThreeFront",
                      1,
                      0,
                      "back body0 b0:ft b1:f f0:-f f1:-f f2:-f",
                      {{"task", "back body0 b0:x b1:ft f0:-f f1:-f f2:-f"},
                       {"tool", "front b0:x b1:-f f0:ft f1:f f2:f"},
                       {"task", "front b0:x b1:-f f0:x f1:ft f2:f"},
                       {"task", "front b0:x b1:-f f0:x f1:x f2:ft"},
                       {"task", "front b0:x b1:-f f0:x f1:x f2:x fireworks"}},
                      1},
        SequencerCase{"EmptyBackFootStartsOnTheFront",
                      2,
                      0,
                      "front f0:ft f1:f",
                      {{"task", "front f0:x f1:ft"}, {"task", "front f0:x f1:x fireworks"}},
                      1},
        // No default feet, no body, and the sequencer shows no tool; reports still count.
        SequencerCase{"DisableDefaultFeed",
                      3,
                      0,
                      "b0:f b1:f",
                      {{"task", "b0:x b1:f"}, {"task", "b0:x b1:x fireworks"}},
                      1},
        // The second task's tool is ready from the start, and the default feet are gone.
        SequencerCase{"KeepAllEnabledOnTheBackFoot",
                      4,
                      2,
                      "body2 b0:ft b1:ft",
                      {{"task", "body2 b0:x b1:ft"}, {"task", "body2 b0:x b1:x fireworks"}},
                      1},
        // A report with the next task's object destroys that one and still moves one task on.
        SequencerCase{"ReportWithAnotherObject",
                      0,
                      3,
                      "back body3 b0:ft b1:f b2:f",
                      {{"b1", "back body3 b0:ft b1:x b2:f"},
                       {"b0", "back body3 b0:x b1:x b2:ft"},
                       {"b2", "back body3 b0:x b1:x b2:x fireworks"}},
                      1},
        SequencerCase{
            "ReportWithThePartThatHoldsTheTool",
            5,
            0,
            "back body0 b0:ft b1:f",
            {{"task", "back body0 b0:x b1:ft"}, {"tool", "back body0 b0:x b1:f fireworks"}},
            1},
        SequencerCase{"ReportAfterCompletionCompletesAgain",
                      9,
                      0,
                      "back body0 b0:ft",
                      {{"task", "back body0 b0:x fireworks"},
                       {"wait", "back body0 b0:x fireworks"},
                       {"none", "back body0 b0:x fireworks"}},
                      2},
        // An inactive front-foot template takes its foot type at the switch: all shown, and the
        // default front foot hidden again.
        SequencerCase{"InactiveKeepAllEnabledFrontTaskAppliesAtTheSwitch",
                      8,
                      0,
                      "back body0 b0:ft f0:-f f1:-f",
                      {{"task", "b0:x f0:ft f1:f"},
                       {"task", "b0:x f0:x f1:ft"},
                       {"task", "b0:x f0:x f1:x fireworks"}},
                      1}),
    [](const ::testing::TestParamInfo<SequencerCase>& info) { return info.param.name; });

TEST_F(SequencerTest, DestroysTheReportedObjectAtTheEndOfTheFrame) {
  StartLevel(0);
  engine::Ref<GameObject> first(CurrentTask());
  manager().TaskCompeleted(first.Get());
  EXPECT_TRUE(first) << "still there within the frame of the report";
  Step();
  EXPECT_FALSE(first);
  EXPECT_EQ(manager().taskIndex, 1);
  EXPECT_EQ(manager().currentTasksListBackFoot.size(), 3u) << "entries stay in the list";
}

TEST_F(SequencerTest, AnAuthoredEventReachesTheReportByName) {
  StartLevel(0);
  engine::Ref<GameObject> first(CurrentTask());
  ASSERT_TRUE(first->GetComponent<heelwell::testing::TaskReporter>()->CallMethod("Report"));
  Step();
  EXPECT_FALSE(first);
  EXPECT_EQ(manager().taskIndex, 1);
}

TEST_F(SequencerTest, RegistersTheLiveControllerOnlyOnce) {
  StartLevel(0);
  GameManager* first = &manager();
  GameObject* copy = world().Instantiate(first->gameObject());
  EXPECT_EQ(GameManager::instance.Get(), first) << "a second controller does not take over";
  world().DestroyNow(copy);
  StartLevel(1);  // the reload destroys the first controller; the new one registers
  EXPECT_NE(GameManager::instance.Get(), nullptr);
  EXPECT_EQ(manager().levelIndex, 1);
}

}  // namespace
}  // namespace heelwell::game
