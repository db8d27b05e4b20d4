// The vein connection procedure: the first contact takes hold of one end, the second joins them.
#include "game/procedures/vein_connection_tool.hpp"

#include <gtest/gtest.h>

#include "engine/physics2d/collider2d.hpp"
#include "game/procedures/trigger_script.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Builds a scene with a tool in a holder and two vein ends, then drags the tool from one end to
// the other. The first contact changes the hints, starts the glow and switches that end's collider
// off; the second shows the joined vein, reports the task and removes the holder. Between them the
// tool is released and grabbed again, which must keep the half-done state.
std::string VeinTask() {
  ToolSpec tool;
  tool.carrier = "VeinConnectionTool";
  tool.tag = "Vein";
  tool.procedure = R"({"type": "VeinConnectionTool", "fields": {
        "effectParticle": {"ref": 300}, "vein": {"ref": 700}, "tray": {"ref": 500},
        "toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}, {"ref": 401}],
        "secondTutorial": {"ref": 402}}})";
  // Tray starts active, unlike Glow, Joined and the hints, so finding it hidden at the end shows
  // that the procedure switched it off.
  return Objects({R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(tool) + "]}",
                  R"({"id": 300, "name": "Glow", "active": false})",
                  R"({"id": 700, "name": "Joined", "active": false})",
                  R"({"id": 500, "name": "Tray"})",
                  R"({"id": 400, "name": "Arrow1", "active": false})",
                  R"({"id": 401, "name": "Arrow2", "active": false})",
                  R"({"id": 402, "name": "SecondHint", "active": false})",
                  TargetJson(200, "LeftEnd", "[-1, 1]", 1, "Vein"),
                  TargetJson(201, "RightEnd", "[1, 1]", 1, "Vein")});
}

class VeinTest : public ProcedureWorld {
 protected:
  void SetUp() override {
    ProcedureWorld::SetUp();
    objects = Build(VeinTask());
    tool = objects["Tool"];
    contactPoint = objects["ContactPoint"];
    arrow1 = objects["Arrow1"];
  }
  bool Shown(const char* name) { return objects[name]->activeSelf(); }

  std::map<std::string, GameObject*> objects;
  GameObject* tool = nullptr;
  GameObject* contactPoint = nullptr;
  // A Ref, since the first contact destroys this arrow; the raw pointer in objects must not be
  // used after that.
  engine::Ref<GameObject> arrow1;
};

TEST_F(VeinTest, TwoContactsWithAReleaseBetween) {
  Grab(tool);
  Step();
  EXPECT_TRUE(Shown("Arrow1"));
  Bring(contactPoint, objects["LeftEnd"]);
  size_t mark = SoundMark();
  Step();  // first contact
  EXPECT_EQ(HeardSince(mark), std::vector<std::string>{"splat"});
  EXPECT_TRUE(Gone(arrow1));
  EXPECT_TRUE(Shown("SecondHint"));
  EXPECT_TRUE(Shown("Glow"));
  // Both ends share the tag Vein, so with its collider still on this end could be taken for the
  // second contact.
  EXPECT_FALSE(objects["LeftEnd"]->GetComponent<engine::BoxCollider2D>()->enabled());
  Step(30);  // still on the end: it reports no contact any more
  EXPECT_EQ(contactPoint->GetComponent<TriggerScript>()->GetTriggerObject(), nullptr);
  EXPECT_FALSE(Shown("Joined"));

  Release();  // letting go between the two ends changes nothing
  Step(5);
  EXPECT_FALSE(Shown("Arrow2"));
  EXPECT_TRUE(Shown("SecondHint"));
  Grab(tool);
  Step();
  EXPECT_TRUE(Shown("Arrow2"));  // the destroyed first arrow is skipped
  EXPECT_EQ(Reports(), 0);

  Bring(contactPoint, objects["RightEnd"]);
  // A fresh mark keeps the first contact's splat out of the last check.
  mark = SoundMark();
  Step();  // second contact
  EXPECT_TRUE(Shown("Joined"));
  EXPECT_FALSE(Shown("Glow"));
  EXPECT_FALSE(Shown("SecondHint"));
  EXPECT_FALSE(Shown("Tray"));
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(LevelDone());
  // The tool's parent goes too, although the content names no object to destroy.
  EXPECT_EQ(world().FindByName("Holder"), nullptr);
  EXPECT_TRUE(Has(HeardSince(mark), "footOpen"));
}

}  // namespace
}  // namespace heelwell::game::testing
