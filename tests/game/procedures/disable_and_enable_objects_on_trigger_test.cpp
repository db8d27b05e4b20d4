// The one-touch procedure: everything happens in the frame of the first contact.
#include "game/procedures/disable_and_enable_objects_on_trigger.hpp"

#include <gtest/gtest.h>

#include "engine/anim/tween.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Plays the same single touch through two endings: one where the procedure reports the task as
// done, and one where it hands over to a next tool. TowelTask writes the level with the hand-over
// flag set from the Ending parameter, and the test picks the tool up, brings it to the foot and
// runs one frame. The checks common to both endings come first, then those that differ.
std::string TowelTask(bool handOver) {
  ToolSpec tool;
  tool.carrier = "DisableAndEnableObjectsOnTrigger";
  tool.procedure = R"({"type": "DisableAndEnableObjectsOnTrigger", "fields": {
        "enableGameObjects": [{"ref": 700}], "disableGameObjects": [{"ref": 701}, {"ref": 702}],
        "tray": {"ref": 500}, "enableNextTool": )" +
                   std::string(handOver ? "true" : "false") + R"(, "nextTool": {"ref": 800},
        "objectsToDestoyWhenDone": [{"ref": 600}],
        "toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}]}},
      {"type": "SoundScript", "fields": {"selectClip": "whoosh"}})";
  return Objects(
      {R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(tool) + "]}",
       R"({"id": 500, "name": "Tray"})", R"({"id": 600, "name": "Wrapper"})",
       R"({"id": 700, "name": "DrySkin", "active": false})", R"({"id": 701, "name": "Drops1"})",
       R"({"id": 702, "name": "Drops2"})", R"({"id": 800, "name": "NextTool", "active": false})",
       R"({"id": 400, "name": "Arrow", "active": false})", TargetJson(200, "Foot", "[0, 1]")});
}

// The name also becomes the suffix of the generated test, so it has to be unique and made of
// letters and digits.
struct Ending {
  const char* name;
  bool handOver;
};

class DisableAndEnableTest : public ProcedureWorld, public ::testing::WithParamInterface<Ending> {};

TEST_P(DisableAndEnableTest, CompletesInTheFrameOfTheFirstContact) {
  const bool handOver = GetParam().handOver;
  auto objects = Build(TowelTask(handOver));
  // Held through Ref because the contact destroys the tool, and in one ending the holder too; a
  // raw pointer could not be asked afterwards whether its object still exists.
  engine::Ref<GameObject> holder = objects["Holder"], tool = objects["Tool"];
  Grab(tool.Get());
  Step();
  EXPECT_TRUE(objects["Arrow"]->activeSelf());
  Bring(objects["ContactPoint"], objects["Foot"]);
  EXPECT_FALSE(objects["DrySkin"]->activeSelf());  // no contact yet
  // Marked after the pick-up, so a whoosh found later belongs to the contact frame and not to an
  // earlier one.
  const size_t mark = SoundMark();

  Step();  // the contact frame
  EXPECT_TRUE(objects["DrySkin"]->activeSelf());
  EXPECT_FALSE(objects["Drops1"]->activeSelf());
  EXPECT_FALSE(objects["Drops2"]->activeSelf());
  EXPECT_FALSE(objects["Tray"]->activeSelf());
  EXPECT_EQ(world().FindByName("Wrapper"), nullptr);
  EXPECT_TRUE(Has(HeardSince(mark), "whoosh"));
  EXPECT_TRUE(Gone(tool));
  EXPECT_TRUE(objects["Foot"]->activeSelf());  // the touched object is left as it is
  // The tool goes in both endings. The holder has to survive a hand-over, while a report takes it
  // away together with the tool.
  if (handOver) {
    EXPECT_EQ(Reports(), 0);
    EXPECT_TRUE(holder.Get());
    EXPECT_TRUE(objects["NextTool"]->activeSelf());
  } else {
    EXPECT_EQ(Reports(), 1);
    EXPECT_TRUE(Gone(holder));
    EXPECT_TRUE(LevelDone());
    EXPECT_FALSE(objects["Arrow"]->activeSelf());  // the arrows go with the report
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, DisableAndEnableTest,
                         ::testing::Values(Ending{"Report", false}, Ending{"HandOver", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace heelwell::game::testing
