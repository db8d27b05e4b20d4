// The trigger-animation procedure: each touched target plays its own animation while the tool is
// blocked for a fixed time, played with the pointer on a running level.
#include "game/procedures/animation_on_trigger_enter.hpp"

#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/anim/tween.hpp"
#include "game/procedures/dragger.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Writes a level as JSON text, with one tool, a tray and two targets, and plays it with the
// pointer to check what each contact blocks, shows and finishes. DropperTask joins the tool and
// its helper objects to two RashJson targets, and Make loads that text and keeps pointers to the
// objects. Make has to run before the other fixture helpers, which use those pointers. The tests
// then count frames to land just before or just after the end of the three-second block.
std::string RashJson(int id, const std::string& name, const std::string& position) {
  // The Animator is written disabled, so finding it enabled later means the procedure switched it
  // on. With three children, a count of 2 shows that exactly one was removed and a count of 3 that
  // none was.
  return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name +
         R"(", "tag": "Target", "position": )" + position + R"(,
    "components": [
      {"type": "BoxCollider2D", "fields": {"size": [0.6, 0.6]}},
      {"type": "Animator", "enabled": false, "fields": {"states": [{"name": "Heal", "length": 1}]}}],
    "children": [{"name": ")" +
         name + R"(Mark0"}, {"name": ")" + name + R"(Mark1"}, {"name": ")" + name + R"(Marker"}]})";
}

// The refs are object ids and have to match the ids written here: 200 and 201 are the targets, 110
// is the liquid that goes in through tool.more.
std::string DropperTask(bool destroyTutorial) {
  ToolSpec tool;
  tool.carrier = "AnimationOnTriggerEnter";
  tool.procedure = R"({"type": "AnimationOnTriggerEnter", "fields": {
        "toolToDisableWhileAnimation": {"ref": 110}, "objectives": [{"ref": 200}, {"ref": 201}],
        "tray": {"ref": 500}, "objectsToDestroyWhenDone": [{"ref": 600}],
        "toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}], "destroyTutorial": )" +
                   std::string(destroyTutorial ? "true" : "false") + "}}";
  tool.more = R"({"id": 110, "name": "Liquid"})";
  return Objects({R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(tool) + "]}",
                  R"({"id": 500, "name": "Tray", "position": [0, -3.5], "components": [
                     {"type": "Tween", "fields": {"tracks": [{"track": "Position", "from": [0, -6, 0], "to": [0, -3.5, 0]}],
                                                  "duration": 0.5, "playOnStart": false}}]})",
                  R"({"id": 600, "name": "Drip"})",
                  R"({"id": 400, "name": "Arrow", "active": false})",
                  RashJson(200, "Rash1", "[-1, 1]"), RashJson(201, "Rash2", "[1, 1]")});
}

class AnimationOnTriggerEnterTest : public ProcedureWorld {
 protected:
  void Make(bool destroyTutorial = true) {
    objects = Build(DropperTask(destroyTutorial));
    tool = objects["Tool"];
    contactPoint = objects["ContactPoint"];
    dragger = tool->GetComponent<Dragger>();
    liquid = objects["Liquid"];
    // Read before any grab, so it is the position a dropped tool is compared with.
    rest = At(tool);
  }
  bool Animating(const char* target) {
    return objects[target]->GetComponent<engine::Animator>()->enabled();
  }
  // Tries to pick the tool up afresh: false while it is blocked.
  bool PickUp() {
    // Letting go first makes the grab a new press. When it succeeds the tool stays held, so a test
    // can go straight on to Bring.
    Release();
    Grab(tool);
    return dragger->pressed;
  }

  std::map<std::string, GameObject*> objects;
  GameObject* tool = nullptr;
  GameObject* contactPoint = nullptr;
  GameObject* liquid = nullptr;
  Dragger* dragger = nullptr;
  engine::Vec2 rest{};
};

TEST_F(AnimationOnTriggerEnterTest, TwoTargetsEachBlockTheToolForThreeSeconds) {
  Make();
  EXPECT_TRUE(objects["Tray"]->GetComponent<engine::Tween>()->isPlaying());  // the tray comes in
  Grab(tool);
  Bring(contactPoint, objects["Rash1"]);
  // Bring moves the contact point onto the target, but the touch takes effect in the following
  // frame.
  EXPECT_FALSE(Animating("Rash1"));
  Step();
  EXPECT_TRUE(Animating("Rash1"));
  EXPECT_EQ(At(tool), rest);  // dropped into its rest pose at once
  EXPECT_FALSE(dragger->pressed);
  EXPECT_FALSE(liquid->activeSelf());
  EXPECT_FALSE(objects["Arrow"]->activeSelf());
  EXPECT_TRUE(objects["Picture"]->GetComponent<engine::Tween>()->isPlaying());
  EXPECT_EQ(objects["Rash1"]->children().size(), 2u);  // the tutorial marker went
  EXPECT_FALSE(PickUp());

  Step(170);  // about 2.9 s
  EXPECT_FALSE(PickUp());
  EXPECT_FALSE(liquid->activeSelf());
  Step(10);  // past 3 s
  EXPECT_TRUE(liquid->activeSelf());
  EXPECT_TRUE(PickUp());

  Bring(contactPoint, objects["Rash1"]);  // reached already: nothing happens
  Step(5);
  EXPECT_TRUE(dragger->pressed);
  EXPECT_TRUE(liquid->activeSelf());

  Bring(contactPoint, objects["Rash2"]);
  Step();
  EXPECT_TRUE(Animating("Rash2"));
  EXPECT_FALSE(dragger->pressed);
  // The last target holds the tool for the full time as well, so the report waits for that block
  // to end and does not come with the contact.
  Step(170);
  EXPECT_EQ(Reports(), 0);
  Step(10);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(LevelDone());
  EXPECT_FALSE(objects["Tray"]->activeSelf());
  // Looked up by name because the object is destroyed, which leaves the pointer kept in the map
  // unusable. The tray is merely switched off and can still be asked.
  EXPECT_EQ(world().FindByName("Drip"), nullptr);
  EXPECT_TRUE(Animating("Rash1"));  // the targets' animations stay on
}

TEST_F(AnimationOnTriggerEnterTest, ToolIsNotGivenBackWhileTheGameIsPaused) {
  Make();
  Grab(tool);
  Bring(contactPoint, objects["Rash1"]);
  Step();
  world().time().timeScale = 0;
  // At 60 frames a second 400 frames are over 6 s, twice the block, so a tool that is still
  // refused shows that the wait follows the game's time scale.
  Step(400);
  EXPECT_FALSE(PickUp());
  EXPECT_FALSE(liquid->activeSelf());
  world().time().timeScale = 1;
  // 185 frames are about 3.1 s, enough for the whole block, since the paused frames counted for
  // nothing.
  Step(185);
  EXPECT_TRUE(PickUp());
}

TEST_F(AnimationOnTriggerEnterTest, WithoutDestroyTutorialTheTargetKeepsItsChildren) {
  Make(false);
  Grab(tool);
  Bring(contactPoint, objects["Rash1"]);
  Step();
  EXPECT_TRUE(Animating("Rash1"));
  EXPECT_EQ(objects["Rash1"]->children().size(), 3u);
}

}  // namespace
}  // namespace heelwell::game::testing
