// Every procedure template of the content, handed out as a level's only task and completed by the
// autoplay's hand from the procedures' finger plans alone: no list of moves, no procedure named.
// A template added to content/templates/procedures joins by being there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay/task_hand.hpp"
#include "game/procedures/procedure_fixture.hpp"

namespace heelwell::app::autoplay {
namespace {

std::vector<std::string> ProcedureTemplates() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(game::testing::GameContentDir() /
                                                               "templates" / "procedures"))
    if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

class TemplateByHandTest : public game::testing::ProcedureWorld,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(TemplateByHandTest, IsCompletedByItsFingerPlans) {
  HandOut("templates/procedures/" + GetParam());
  engine::Vec2 finger{270, 480};
  bool down = false;
  SceneView view;
  TaskHand hand(world(), finger, down);
  // Well within any level's time: each template is a task of a level.
  for (int frame = 0; frame < 60 * 60 && !LevelDone(); ++frame) {
    hand.Act(view, CurrentTask());
    SetPointerScreen(finger, down);
    Step();
  }
  EXPECT_TRUE(LevelDone()) << Reports() << " reports";
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateByHandTest, ::testing::ValuesIn(ProcedureTemplates()),
                         [](const auto& info) {
                           // spray_fade.json: SprayFade
                           std::string name;
                           bool upper = true;
                           for (char c : info.param.substr(0, info.param.find('.'))) {
                             if (c == '_') {
                               upper = true;
                               continue;
                             }
                             name += upper ? static_cast<char>(std::toupper(c)) : c;
                             upper = false;
                           }
                           return name;
                         });

}  // namespace
}  // namespace heelwell::app::autoplay
