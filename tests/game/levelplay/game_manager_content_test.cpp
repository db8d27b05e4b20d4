// The content checks of the authored levels, bodies and task templates.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

using nlohmann::json;

// Each broken case takes the fixture's gameplay scene as a JSON tree, damages one thing in the
// level controller's fields and loads the result as text through the content library. The errors
// that come back are the result under test: one per damage, naming the controller and the faulty
// entry. The tree is parsed afresh for each test, so edits never carry over. A last case checks a
// task template written inline instead of the scene.
json FixtureScene() {
  std::ifstream in(std::string(HEELWELL_TEST_FIXTURE_DIR) + "/gameplay/scenes/gameplay.json");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// The result refers into the caller's scene, so edits through it change that tree, which must
// outlive the reference. The lookup covers top-level objects only and takes the first component's
// fields, so the fixture has to keep the controller there.
json& ManagerFields(json& scene) {
  for (json& object : scene["objects"])
    if (object["name"] == "GameManager") return object["components"][0]["fields"];
  throw std::runtime_error("the fixture scene has no GameManager");
}

// The double braces make a JSON object with one key, not an array: nlohmann reads a list of pairs
// that start with strings as an object.
const json kNotATask = {{"template", "templates/not_a_task.json"}};

struct BrokenLevelsCase {
  const char* name;
  std::function<void(json& fields)> breakIt;
  const char* expected;  // fragment of the one error
};

// GetParam() is valid only in the TEST_P. The TEST_F cases share the class for its world and
// LoadScene.
class LevelContentTest : public ::testing::TestWithParam<BrokenLevelsCase>,
                         public heelwell::testing::GameplayWorld {
 protected:
  std::vector<engine::ContentError> LoadScene(const json& scene) {
    std::vector<engine::ContentError> errors;
    world().content().LoadText("scenes/edited.json", scene.dump(), &errors);
    return errors;
  }
};

// This is the baseline for the broken cases: as the untouched scene gives no errors, an error
// there comes from the edit.
TEST_F(LevelContentTest, TheFixtureSceneKeepsEveryInvariant) {
  EXPECT_TRUE(LoadScene(FixtureScene()).empty());
}

TEST_P(LevelContentTest, NamesTheLevelAndWhatIsMissing) {
  const BrokenLevelsCase& c = GetParam();
  json scene = FixtureScene();
  c.breakIt(ManagerFields(scene));
  const std::vector<engine::ContentError> errors = LoadScene(scene);
  std::string all;
  for (const auto& e : errors) all += e.ToString() + "\n";
  // One damage must give exactly one error, with no follow-up reports. The assertion also stops
  // the test before errors[0] is read from an empty list.
  ASSERT_EQ(errors.size(), 1u) << all;
  EXPECT_NE(errors[0].ToString().find(c.expected), std::string::npos) << errors[0].ToString();
  EXPECT_NE(errors[0].ToString().find("GameManager"), std::string::npos) << errors[0].ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Broken, LevelContentTest,
    ::testing::Values(
        BrokenLevelsCase{"BackFootTemplateWithoutTaskScript",
                         [](json& f) { f["levels"][4]["objectivesBackFoot"][1] = kNotATask; },
                         "level 4: back-foot task 1 'NotATask' has no TaskScript on its root"},
        BrokenLevelsCase{"FrontFootTemplateWithoutTaskScript",
                         [](json& f) { f["levels"][1]["objectivesFrontFoot"][2] = kNotATask; },
                         "level 1: front-foot task 2 'NotATask' has no TaskScript on its root"},
        BrokenLevelsCase{"NoTaskAndNoSwitch",
                         [](json& f) { f["levels"][6]["objectivesBackFoot"] = json::array(); },
                         "level 6: missing a back-foot task"},
        BrokenLevelsCase{"SwitchToAnEmptyFrontFoot",
                         [](json& f) { f["levels"][2]["objectivesFrontFoot"] = json::array(); },
                         "level 2: missing a front-foot task"},
        BrokenLevelsCase{"NineLevels", [](json& f) { f["levels"].erase(9); },
                         "level 9: missing (levels holds 9 entries"},
        // A level controller plays the game's levels: the gameplay scene's list, and no more.
        BrokenLevelsCase{"ElevenLevels", [](json& f) { f["levels"].push_back(f["levels"][0]); },
                         "levels holds 11 entries, but the gameplay scene has 10 levels"},
        BrokenLevelsCase{"ThreeBodies", [](json& f) { f["characters"].erase(3); },
                         "character 3: missing"},
        BrokenLevelsCase{"BodyOutsideTheCharacterGroup",
                         [](json& f) {
                           // Indices in the messages count from zero, so the third entry is
                           // reported as character 2. The reference leads to an object that exists
                           // but lies outside the group.
                           f["characters"][2] = {{"ref", 11}};
                         },
                         "character 2 'BackFoot' is not in the character group 'Characters'"}),
    [](const ::testing::TestParamInfo<BrokenLevelsCase>& info) { return info.param.name; });

TEST_F(LevelContentTest, ATaskScriptNeedsItsArtworkAndToolInsideItsTaskObject) {
  // The artwork reference points at object 3, a sibling of the task, though child 2 would be
  // inside it; toolData is left out. Hence two errors, in that order.
  const char* text = R"({"objects": [
    {"id": 1, "name": "Task", "components": [
       {"type": "TaskScript", "fields": {"footData": {"ref": 3}}}],
     "children": [{"id": 2, "name": "Foot"}]},
    {"id": 3, "name": "Elsewhere"}]})";
  std::vector<engine::ContentError> errors;
  world().content().LoadText("templates/odd.json", text, &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].ToString().find("footData 'Elsewhere' is not part of the task object 'Task'"),
            std::string::npos)
      << errors[0].ToString();
  EXPECT_NE(errors[1].ToString().find("missing toolData"), std::string::npos)
      << errors[1].ToString();
}

}  // namespace
}  // namespace heelwell::game
