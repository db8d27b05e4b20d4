// The tray collection procedure: items carried one at a time from the foot to the tray.
#include "game/procedures/take_objects_to_tray.hpp"

#include <gtest/gtest.h>

#include "engine/anim/tween.hpp"
#include "game/procedures/trigger_script.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Builds a small scene from JSON text and plays it with a held tool that carries three items to a
// tray. The content helpers put the tool inside a holder and give tool and tray a hidden picture
// per item; the fixture builds the scene and grabs the tool. A test then repeats one cycle:
// contact point onto an item, one frame, contact point onto the tray, one frame. The tag the
// detector looks for alternates with it. A flag set before the build chooses how the last delivery
// ends.
std::string Picture(int id, const std::string& name, const std::string& sprite, bool active) {
  return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "active": )" +
         (active ? "true" : "false") +
         R"(, "components": [{"type": "SpriteRenderer", "fields": {"sprite": ")" + sprite +
         R"("}}]})";
}

// k picks both name and sprite: Splinter(200, 1, ...) is "Splinter1" with "splinter_1", the sprite
// OnTool1 and OnTray1 carry too. The tag must equal tool.tag in TweezersTask, or the detector
// passes the item over.
std::string Splinter(int id, int k, const std::string& position) {
  return R"({"id": )" + std::to_string(id) + R"(, "name": "Splinter)" + std::to_string(k) +
         R"(", "tag": "TakeBandage", "position": )" + position +
         R"(, "components": [{"type": "SpriteRenderer", "fields": {"sprite": "splinter_)" +
         std::to_string(k) + R"("}}, {"type": "BoxCollider2D", "fields": {"size": [0.6, 0.6]}}]})";
}

std::string TweezersTask(bool handOver) {
  ToolSpec tool;
  tool.carrier = "TakeObjectsToTray";
  tool.tag = "TakeBandage";
  tool.procedure = R"({"type": "TakeObjectsToTray", "fields": {
        "trayItems": [{"ref": 510}, {"ref": 511}, {"ref": 512}],
        "toolItems": [{"ref": 120}, {"ref": 121}, {"ref": 122}],
        "tray": {"ref": 500}, "objectToDestroyAfterTaskCompletion": {"ref": 90},
        "enableNextTool": )" +
                   std::string(handOver ? "true" : "false") +
                   R"(, "nextTool": {"ref": 800},
        "toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}]}})";
  tool.more = Picture(120, "OnTool1", "splinter_1", false) + ", " +
              Picture(121, "OnTool2", "splinter_2", false) + ", " +
              Picture(122, "OnTool3", "splinter_3", false);
  // The tool sits inside Holder while tray, splinters and next tool are roots, so removing Holder
  // leaves those standing. The colliders keep apart: the tray spans x 0.75 to 2.25 and y -2 to -1,
  // Splinter3 x -1.8 to -1.2 and y -0.8 to -0.2.
  return Objects({R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(tool) + "]}",
                  R"({"id": 500, "name": "Tray", "tag": "TakeBandageTray", "position": [1.5, -1.5],
                      "components": [
                        {"type": "SpriteRenderer", "fields": {"sprite": "collection_tray"}},
                        {"type": "BoxCollider2D", "fields": {"size": [1.5, 1]}},
                        {"type": "Tween", "fields": {"tracks": [{"track": "Scale", "from": [0.8, 0.8, 1], "to": [1, 1, 1]}],
                                                     "duration": 1, "playOnStart": false}}],
                      "children": [)" +
                      Picture(510, "OnTray1", "splinter_1", false) + ", " +
                      Picture(511, "OnTray2", "splinter_2", false) + ", " +
                      Picture(512, "OnTray3", "splinter_3", false) + "]}",
                  R"({"id": 400, "name": "Arrow", "active": false})",
                  R"({"id": 800, "name": "NextTool", "active": false})",
                  Splinter(200, 1, "[-1.5, 1]"), Splinter(201, 2, "[0, 1.5]"),
                  Splinter(202, 3, "[-1.5, -0.5]")});
}

class TrayTest : public ProcedureWorld {
 protected:
  // handOver must be final by now, because Build turns it into content. Grab comes last, so a test
  // starts with the tool already held.
  void SetUp() override {
    ProcedureWorld::SetUp();
    objects = Build(TweezersTask(handOver));
    tool = objects["Tool"];
    contactPoint = objects["ContactPoint"];
    tray = objects["Tray"];
    trayTween = tray->GetComponent<engine::Tween>();
    tweezers = tool->GetComponent<TakeObjectsToTray>();
    detector = contactPoint->GetComponent<TriggerScript>();
    Grab(tool);
  }
  bool Shown(const char* name) { return objects[name]->activeSelf(); }
  // The tray's tween moves towards its end (in) or its start (out).
  int TrayDirection() {
    // Spends one frame of the test. A tween at rest gives 0, so ask while its one-second run is
    // still going.
    const float before = trayTween->position();
    Step();
    const float after = trayTween->position();
    return after > before ? 1 : after < before ? -1 : 0;
  }

  bool handOver = false;  // set by a derived fixture before SetUp
  std::map<std::string, GameObject*> objects;
  GameObject* tool = nullptr;
  GameObject* contactPoint = nullptr;
  GameObject* tray = nullptr;
  engine::Tween* trayTween = nullptr;
  TakeObjectsToTray* tweezers = nullptr;
  TriggerScript* detector = nullptr;
};

TEST_F(TrayTest, ThreeItemsArePickedUpAndDeliveredOneAtATime) {
  Bring(contactPoint, tray);  // empty: the tray is not even reported
  Step(10);
  EXPECT_FALSE(tweezers->isHoldingItem);
  EXPECT_FALSE(trayTween->isPlaying());

  const char* items[] = {"Splinter1", "Splinter2", "Splinter3"};
  const char* onTool[] = {"OnTool1", "OnTool2", "OnTool3"};
  const char* onTray[] = {"OnTray1", "OnTray2", "OnTray3"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(items[k]);
    Bring(contactPoint, objects[items[k]]);
    Step();  // pick-up
    EXPECT_TRUE(tweezers->isHoldingItem);
    EXPECT_FALSE(Shown(items[k]));
    EXPECT_TRUE(Shown(onTool[k]));
    EXPECT_TRUE(Shown("Tray"));
    EXPECT_EQ(TrayDirection(), 1);  // the tray comes in
    EXPECT_EQ(detector->tagToFind(), "TakeBandageTray");

    // The detector now wants the tray's tag, so ten frames on the next splinter, tagged
    // TakeBandage, count for nothing. The third item has no successor to try.
    if (k < 2) {  // carrying: another item on the foot does nothing
      Bring(contactPoint, objects[items[k + 1]]);
      Step(10);
      EXPECT_TRUE(Shown(items[k + 1]));
      EXPECT_FALSE(Shown(onTool[k + 1]));
      EXPECT_TRUE(Shown(onTool[k]));
    }

    Bring(contactPoint, tray);
    const size_t mark = SoundMark();
    Step();  // delivery
    EXPECT_TRUE(Has(HeardSince(mark), "metalSound"));
    // The third delivery removes Holder and the tool in it, so tweezers and detector must not be
    // read from here on.
    if (k == 2) break;
    EXPECT_FALSE(tweezers->isHoldingItem);
    EXPECT_TRUE(Shown(onTray[k]));
    EXPECT_FALSE(Shown(onTool[k]));
    EXPECT_EQ(TrayDirection(), -1);  // the tray goes out
    EXPECT_EQ(detector->tagToFind(), "TakeBandage");
    // Each delivery drops one entry: 3 at the start, 2 after k = 0, 1 after k = 1.
    EXPECT_EQ(tweezers->toolItems.size(), static_cast<size_t>(2 - k));
    Step(10);  // still on the tray: nothing is picked up again
    EXPECT_FALSE(tweezers->isHoldingItem);
    EXPECT_EQ(Reports(), 0);
  }
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(LevelDone());
  EXPECT_EQ(world().FindByName("Holder"), nullptr);  // objectToDestroyAfterTaskCompletion
  for (const char* name : onTray) EXPECT_TRUE(Shown(name)) << name;  // the tray stays with the task
}

class TrayHandOverTest : public TrayTest {
 protected:
  // The test framework runs the constructor before SetUp, so the content is built with
  // enableNextTool true.
  TrayHandOverTest() { handOver = true; }
};

TEST_F(TrayHandOverTest, TheLastDeliveryShowsTheNextToolAndRemovesTheTool) {
  // Hides the fixture's member of the same name and refers to the tool object, not its procedure.
  // It is a Ref because the object is destroyed before Gone asks about it.
  engine::Ref<GameObject> tweezers = tool;
  for (const char* item : {"Splinter1", "Splinter2", "Splinter3"}) {
    SCOPED_TRACE(item);
    // Checked at the start of each round, which proves that the first two deliveries do not hand
    // over.
    EXPECT_FALSE(Shown("NextTool"));
    Bring(contactPoint, objects[item]);
    Step();  // pick-up
    Bring(contactPoint, tray);
    Step();  // delivery
  }
  EXPECT_TRUE(Shown("NextTool"));
  EXPECT_TRUE(Gone(tweezers));
  EXPECT_EQ(Reports(), 0);  // objectToDestroyAfterTaskCompletion is not used
  EXPECT_NE(world().FindByName("Holder"), nullptr);
}

}  // namespace
}  // namespace heelwell::game::testing
