// How a task object sets itself up by its foot type, through the fixture's task templates.
#include "game/levelplay/task_script.hpp"

#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "game/levelplay/game_manager.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;

struct FootTypeCase {
  const char* name;
  const char* templatePath;
  // Authored: foot artwork inactive, tool active (task_keep_all*: both inactive).
  bool footShown;
  bool toolShown;
  bool defaultFeetShown;
};

class TaskScriptTest : public ::testing::TestWithParam<FootTypeCase>,
                       public heelwell::testing::GameplayWorld {
 protected:
  GameObject* Create(const char* path) {
    std::vector<engine::ContentError> errors;
    GameObject* tmpl = world().content().LoadTemplate(path, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front().ToString();
    return tmpl ? world().Instantiate(*tmpl) : nullptr;
  }
  // The level's default back foot (the front foot is hidden until the switch anyway).
  bool DefaultFeetShown() { return manager().BackFoot->activeSelf(); }
};

TEST_P(TaskScriptTest, AppliesItsFootTypeWhenCreated) {
  const FootTypeCase& c = GetParam();
  StartLevel(9);  // one plain task; the back foot is shown
  GameObject* task = Create(c.templatePath);
  ASSERT_NE(task, nullptr);
  auto* script = task->GetComponent<TaskScript>();
  EXPECT_EQ(script->footData->activeSelf(), c.footShown);
  EXPECT_EQ(script->toolData->activeSelf(), c.toolShown);
  EXPECT_EQ(DefaultFeetShown(), c.defaultFeetShown);
}

INSTANTIATE_TEST_SUITE_P(
    FootTypes, TaskScriptTest,
    ::testing::Values(
        FootTypeCase{"Default", "templates/task_default.json", true, false, true},
        FootTypeCase{"DisableDefaultFeet", "templates/task_own_feet.json", false, true, false},
        FootTypeCase{"KeepAllEnabled", "templates/task_keep_all.json", true, true, false},
        FootTypeCase{"NumberWithoutANameHasNoEffect", "templates/task_unknown.json", false, true,
                     true}),
    [](const ::testing::TestParamInfo<FootTypeCase>& info) { return info.param.name; });

TEST_F(TaskScriptTest, AnInactiveTemplateAppliesItsFootTypeAtFirstActivationOnly) {
  StartLevel(9);
  GameObject* task = Create("templates/task_keep_all_inactive.json");
  auto* script = task->GetComponent<TaskScript>();
  EXPECT_FALSE(script->toolData->activeSelf());
  EXPECT_TRUE(DefaultFeetShown()) << "nothing happens before the task object is shown";

  task->SetActive(true);
  EXPECT_TRUE(script->footData->activeSelf());
  EXPECT_TRUE(script->toolData->activeSelf());
  EXPECT_FALSE(DefaultFeetShown());

  // Shown again later, it leaves everything as it is.
  manager().BackFoot->SetActive(true);
  script->toolData->SetActive(false);
  task->SetActive(false);
  task->SetActive(true);
  EXPECT_FALSE(script->toolData->activeSelf());
  EXPECT_TRUE(DefaultFeetShown());
}

}  // namespace
}  // namespace heelwell::game
