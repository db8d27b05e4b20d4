// The autoplay's hand plays procedures it has never heard of: the procedures here exist only in
// this test, registered as the game registers its components, and each says through its finger
// plan how a finger completes it. Nothing in the autoplay names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay/task_hand.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/finger_plan.hpp"
#include "game/procedures/trigger_script.hpp"
#include "support/test_world.hpp"

namespace heelwell::app::autoplay {
namespace {

using engine::GameObject;
using engine::Ref;
using game::FingerAction;
using game::FingerPlan;

// Tap: a bell that rings once when pressed and then asks for nothing more.
class TestBell : public engine::Component, public game::FingerPlanSource {
 public:
  int rings = 0;
  static void Describe(engine::TypeInfo<TestBell>&) {}
  void OnMouseDown() override { ++rings; }
  FingerPlan PlanFinger() const override {
    FingerPlan plan;
    if (rings > 0) return plan;
    plan.action = FingerAction::Tap;
    plan.press = gameObject().GetComponent<engine::Collider2D>();
    return plan;
  }
};
const engine::Registrar<TestBell> kRegisterBell("TestBell");

// Rub: a polish that shines after enough frames of a pressed finger moving anywhere.
class TestPolish : public engine::Component, public game::FingerPlanSource {
 public:
  static constexpr int kStrokes = 40;
  int strokes = 0;
  static void Describe(engine::TypeInfo<TestPolish>&) {}
  void Update() override {
    const engine::PointerInput& p = world().pointer();
    if (p.down && last_ && (p.screenPosition.x != last_->x || p.screenPosition.y != last_->y))
      ++strokes;
    last_ = p.down ? std::optional<engine::Vec2>(p.screenPosition) : std::nullopt;
  }
  FingerPlan PlanFinger() const override {
    FingerPlan plan;
    plan.action = FingerAction::Rub;
    plan.done = strokes >= kStrokes;
    return plan;
  }

 private:
  std::optional<engine::Vec2> last_;
};
const engine::Registrar<TestPolish> kRegisterPolish("TestPolish");

// Carry: rides on a draggable tool and stamps each listed spot it touches. A stamped spot keeps
// its tag and collider, so only the list tells what is left. A closed stamp may not be taken up.
class TestStamp : public engine::Component, public game::CarryRule {
 public:
  std::vector<Ref<GameObject>> spots;
  bool closed = false;
  std::vector<GameObject*> touched;  // every object its contact point reported, in order
  bool everHeld = false;
  int framesToFinish = -1;

  static void Describe(engine::TypeInfo<TestStamp>& t) {
    t.Field("spots", &TestStamp::spots).Field("closed", &TestStamp::closed);
  }
  void Update() override {
    ++frames_;
    everHeld = everHeld || GetComponent<game::Dragger>()->pressed;
    const auto* ts = gameObject().GetComponentInChildren<game::TriggerScript>();
    GameObject* hit = ts ? ts->GetTriggerObject() : nullptr;
    if (!hit) return;
    if (touched.empty() || touched.back() != hit) touched.push_back(hit);
    std::erase_if(spots, [&](const Ref<GameObject>& s) { return s.Get() == hit; });
    if (spots.empty() && framesToFinish < 0) framesToFinish = frames_;
  }
  void NarrowCarry(FingerPlan& plan) const override {
    plan.ListTargets(spots);
    if (closed) plan.press = nullptr;
  }

 private:
  int frames_ = 0;
};
const engine::Registrar<TestStamp> kRegisterStamp("TestStamp");

// A stamp tool at `x`, -3 with its spots (ids given), as content authors a tool.
std::string StampTool(int id, float x, const std::string& spotRefs, bool closed = false) {
  const std::string n = std::to_string(id);
  return R"({"id": )" + n + R"(, "name": "Stamp)" + n + R"(", "position": [)" + std::to_string(x) +
         R"(, -3, 0], "components": [
     {"type": "BoxCollider2D", "fields": {"size": [0.8, 0.8]}},
     {"type": "Dragger", "fields": {"triggerCollider": {"ref": )" +
         std::to_string(id + 1) + R"(}}},
     {"type": "TestStamp", "fields": {"spots": [)" +
         spotRefs + R"(], "closed": )" + (closed ? "true" : "false") + R"(}}],
   "children": [{"id": )" +
         std::to_string(id + 1) + R"(, "name": "Contact", "components": [
     {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.2, "isTrigger": true}},
     {"type": "TriggerScript", "fields": {"triggerTag": "Spot"}}]}]})";
}

std::string Spot(int id, float x, float y) {
  return R"({"id": )" + std::to_string(id) + R"(, "name": "Spot)" + std::to_string(id) +
         R"(", "tag": "Spot", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [0.4, 0.4]}}]})";
}

class HandTest : public ::testing::Test, public heelwell::testing::TestWorld {
 public:
  // Makes the objects of a content text; the made roots by name.
  void Make(const std::string& objects) {
    std::vector<engine::ContentError> errors;
    const std::vector<GameObject*> roots =
        world().content().LoadText("hand.json", R"({"objects": [)" + objects + "]}", &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    for (GameObject* go : world().InstantiateAll(roots, nullptr)) made_.push_back(go);
  }
  GameObject* Made(const std::string& name) const {
    for (GameObject* go : made_)
      if (go->name() == name) return go;
    ADD_FAILURE() << "no object " << name;
    return nullptr;
  }
  template <class T>
  T* Of(const std::string& name) const {
    GameObject* go = Made(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  // Plays frames as the autoplay does (the hand decides, the game steps) until `done` and the
  // finger is up, at most `frames` of them; the frames it took, or -1.
  int PlayUntil(const std::function<bool()>& done, int frames = 900,
                const GameObject* task = nullptr) {
    for (int i = 0; i < frames; ++i) {
      if (done() && !down_) return i;
      hand_.Act(view_, task);
      if (down_) ++downFrames_;
      SetPointerScreen(finger_, down_);
      Step();
    }
    return -1;
  }

  std::vector<GameObject*> made_;
  engine::Vec2 finger_{270, 480};
  bool down_ = false;
  int downFrames_ = 0;  // frames played with the finger down
  SceneView view_;
  TaskHand hand_{world(), finger_, down_};
};

// One test-only procedure for each plan kind, completed by the hand as it stands.
TEST_F(HandTest, EachKindOfPlanIsCompletedByAProcedureTheHandHasNeverHeardOf) {
  struct Case {
    const char* kind;
    std::string objects;
    std::function<bool(HandTest&)> done;
  };
  const std::vector<Case> cases = {
      {"tap",
       R"({"name": "Bell", "position": [-1.5, 2, 0], "components": [
           {"type": "BoxCollider2D", "fields": {"size": [0.8, 0.8]}}, {"type": "TestBell"}]})",
       [](HandTest& t) { return t.Of<TestBell>("Bell")->rings == 1; }},
      {"rub", R"({"name": "Polish", "components": [{"type": "TestPolish"}]})",
       [](HandTest& t) { return t.Of<TestPolish>("Polish")->strokes >= TestPolish::kStrokes; }},
      {"carry",
       StampTool(1, 0, R"({"ref": 10}, {"ref": 11}, {"ref": 12})") + "," + Spot(10, -1.5f, 0) +
           "," + Spot(11, 0, 1.5f) + "," + Spot(12, 1.5f, 0),
       [](HandTest& t) { return t.Of<TestStamp>("Stamp1")->spots.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    HandTest& t = *this;
    for (GameObject* go : made_) world().Destroy(go);
    made_.clear();
    Step();
    Make(c.objects);
    Step();
    EXPECT_GE(PlayUntil([&] { return c.done(t); }), 0)
        << "not completed, or the finger stayed down";
    // Done means done: a while longer, and nothing is asked of the finger any more.
    downFrames_ = 0;
    PlayUntil([] { return false; }, 120);
    EXPECT_EQ(downFrames_, 0) << "the finger went down again on a finished procedure";
  }
}

// A procedure's list says what is left: a tagged object it does not list is never reached for,
// and a spot already stamped (still tagged, still pressable) is not reached for again.
TEST_F(HandTest, ACarryReachesOnlyWhatTheProcedureListsAsLeftEachOnce) {
  Make(StampTool(1, 0, R"({"ref": 10}, {"ref": 11}, {"ref": 12})") + "," + Spot(10, -1.5f, 0) +
       "," + Spot(11, 0, 1.5f) + "," + Spot(12, 1.5f, 0) + "," + Spot(13, 2.2f, -3));
  Step();
  TestStamp* stamp = Of<TestStamp>("Stamp1");
  ASSERT_GE(PlayUntil([&] { return stamp->spots.empty(); }), 0);
  EXPECT_EQ(stamp->touched,
            (std::vector<GameObject*>{Made("Spot10"), Made("Spot11"), Made("Spot12")}))
      << "nearest first, each once, the unlisted decoy never";
}

// A rule may close its tool for now (an item that is not next): another tool is taken instead;
// and of two open tools the level's current task's goes first.
TEST_F(HandTest, AClosedToolIsLeftAloneAndTheCurrentTasksToolGoesFirst) {
  Make(StampTool(1, -1.5f, R"({"ref": 10})", true) + "," + StampTool(3, 0, R"({"ref": 11})") + "," +
       StampTool(5, 1.5f, R"({"ref": 12})") + "," + Spot(10, -1.5f, 1) + "," + Spot(11, 0, 1) +
       "," + Spot(12, 1.5f, 1));
  Step();
  TestStamp* closed = Of<TestStamp>("Stamp1");
  TestStamp* first = Of<TestStamp>("Stamp3");
  TestStamp* task = Of<TestStamp>("Stamp5");
  ASSERT_GE(
      PlayUntil([&] { return first->spots.empty() && task->spots.empty(); }, 900, Made("Stamp5")),
      0);
  EXPECT_LT(task->framesToFinish, first->framesToFinish) << "the task's tool is carried first";
  PlayUntil([] { return false; }, 120, Made("Stamp5"));
  EXPECT_FALSE(closed->everHeld) << "a closed tool was taken up";
  EXPECT_EQ(closed->spots.size(), 1u);
}

}  // namespace
}  // namespace heelwell::app::autoplay
