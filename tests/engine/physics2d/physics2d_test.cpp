#include "engine/physics2d/physics2d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/util/random.hpp"
#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using Journal = std::vector<std::string>;

// Writes "<object>.stay(<other object>)" and "<object>.exit(<other object>:<other's tag>)".
class ContactRecorder : public Component {
 public:
  // One journal for all recorders keeps the order of callbacks across objects. As a function-local
  // static it outlives a test, which is why the fixture's constructor clears it.
  static Journal& Log() {
    static Journal log;
    return log;
  }
  void OnTriggerStay2D(Collider2D& other) override {
    Log().push_back(gameObject().name() + ".stay(" + other.gameObject().name() + ")");
  }
  void OnTriggerExit2D(Collider2D& other) override {
    Log().push_back(gameObject().name() + ".exit(" + other.gameObject().name() + ":" +
                    other.gameObject().tag() + ")");
  }
};

class Physics2DTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  Physics2DTest() { ContactRecorder::Log().clear(); }

  GameObject* Box(const std::string& name, Vec2 at, Vec2 size, bool trigger,
                  GameObject* parent = nullptr) {
    GameObject* go = world().CreateGameObject(name, parent);
    go->transform().SetLocalPosition({at.x, at.y, 0});
    auto* box = go->AddComponent<BoxCollider2D>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    go->AddComponent<ContactRecorder>();
    return go;
  }
  // "Target": a box collider, then a component of type C, then its recorder, so that C hears
  // first; made before anything else, it hears first of its pairs too.
  template <class C>
  C* TargetWithFirstListener(Vec2 at) {
    GameObject* go = world().CreateGameObject("Target");
    go->transform().SetLocalPosition({at.x, at.y, 0});
    go->AddComponent<BoxCollider2D>();
    C* first = go->AddComponent<C>();
    go->AddComponent<ContactRecorder>();
    return first;
  }
  GameObject* Circle(const std::string& name, Vec2 at, float radius, bool trigger,
                     GameObject* parent = nullptr) {
    GameObject* go = world().CreateGameObject(name, parent);
    go->transform().SetLocalPosition({at.x, at.y, 0});
    auto* circle = go->AddComponent<CircleCollider2D>();
    circle->SetRadius(radius);
    circle->SetTrigger(trigger);
    go->AddComponent<ContactRecorder>();
    return go;
  }
  Physics2D& physics() { return *world().GetSystem<Physics2D>(); }
  // Sorted: which side of a pair hears first follows the handles, which tests do not control.
  Journal TakeLog() {
    Journal out = TakeRawLog();
    std::sort(out.begin(), out.end());
    return out;
  }
  Journal TakeRawLog() {
    Journal out;
    out.swap(ContactRecorder::Log());
    return out;
  }
};

// Tool covers -0.5 to 0.5 on both axes. Target and Wall start at x 0.3 and overlap both Tool and
// each other. Taking the journal inside the loop shows that stays repeat per frame instead of
// coming only when contact begins.
TEST_F(Physics2DTest, TriggerPairIsReportedToBothSidesInEveryFrameOfOverlap) {
  Box("Tool", {0, 0}, {1, 1}, true);
  Box("Target", {0.8f, 0}, {1, 1}, false);
  Box("Wall", {0.8f, 0.5f}, {1, 1}, false);  // solid against solid: never reported
  for (int frame = 0; frame < 3; ++frame) {
    Step();
    EXPECT_EQ(TakeLog(), (Journal{"Target.stay(Tool)", "Tool.stay(Target)", "Tool.stay(Wall)",
                                  "Wall.stay(Tool)"}))
        << "frame " << frame;
  }
}

TEST_F(Physics2DTest, SeparationEndsThePairOnceAndExitsComeBeforeStays) {
  GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
  Box("Near", {0.5f, 0}, {1, 1}, false);
  Box("Far", {-0.5f, 0}, {1, 1}, false);
  Step();
  TakeLog();
  tool->transform().SetLocalPosition({1.2f, 0, 0});  // still touches Near, leaves Far
  Step();
  const Journal raw = TakeRawLog();
  Journal sorted = raw;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Journal{"Far.exit(Tool:Untagged)", "Near.stay(Tool)",
                             "Tool.exit(Far:Untagged)", "Tool.stay(Near)"}));
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_NE(raw[0].find(".exit("), std::string::npos);
  EXPECT_NE(raw[1].find(".exit("), std::string::npos);
  Step();
  EXPECT_EQ(TakeLog(), (Journal{"Near.stay(Tool)", "Tool.stay(Near)"}));
}

TEST_F(Physics2DTest, SwitchingOffEndsTheContactAtOnceWithTheTagCurrentThen) {
  struct Case {
    const char* name;
    void (*switchOff)(GameObject& target, GameObject& holder);
    Journal
        expected;  // Tool's report; the target side gets one too when its components are enabled
  };
  const Case cases[] = {
      {"collider disabled",
       [](GameObject& t, GameObject&) { t.GetComponent<Collider2D>()->SetEnabled(false); },
       {"Target.exit(Tool:Untagged)", "Tool.exit(Target:Finished)"}},
      {"object deactivated",
       [](GameObject& t, GameObject&) { t.SetActive(false); },
       {"Target.exit(Tool:Untagged)", "Tool.exit(Target:Finished)"}},
      {"parent deactivated",
       [](GameObject&, GameObject& holder) { holder.SetActive(false); },
       {"Target.exit(Tool:Untagged)", "Tool.exit(Target:Finished)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* holder = world().CreateGameObject("Holder");
    GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
    GameObject* target = Box("Target", {0.5f, 0}, {1, 1}, false, holder);
    target->SetTag("Dirt");
    Step();
    TakeLog();
    // The contact began under the tag Dirt. An exit that used a remembered tag would record Dirt
    // instead of Finished.
    target->SetTag("Finished");
    c.switchOff(*target, *holder);
    EXPECT_EQ(TakeLog(), c.expected);  // before any further step
    // The exits were delivered inside switchOff. This step must neither repeat them nor bring the
    // pair back, and ContactCount shows that the pair is really dropped.
    Step();
    EXPECT_EQ(TakeLog(), Journal{});
    EXPECT_EQ(physics().ContactCount(), 0u);
    // The next case builds objects with the same names in the same places; a Tool left behind
    // would overlap the new Target and add entries.
    world().DestroyNow(tool);
    world().DestroyNow(holder);
  }
}

TEST_F(Physics2DTest, ReenabledColliderStartsAFreshContactInTheNextStep) {
  Box("Tool", {0, 0}, {1, 1}, true);
  GameObject* target = Box("Target", {0.5f, 0}, {1, 1}, false);
  Step();
  TakeLog();
  auto* collider = target->GetComponent<Collider2D>();
  // No step runs between the two calls, so comparing frames could not reveal the change: the exit
  // has to come from disabling itself. Enabling adds nothing to the journal until the next step
  // finds the overlap again.
  collider->SetEnabled(false);
  collider->SetEnabled(true);
  EXPECT_EQ(TakeLog(), (Journal{"Target.exit(Tool:Untagged)", "Tool.exit(Target:Untagged)"}));
  Step();
  EXPECT_EQ(TakeLog(), (Journal{"Target.stay(Tool)", "Tool.stay(Target)"}));
}

// Unlike switching off, destroying gives no exit to either side, not even to the survivor. A mark
// made in Update falls after that frame's stays, so both moments are tried.
TEST_F(Physics2DTest, DestroyedObjectsEndTheirContactsSilently) {
  struct Case {
    const char* name;
    bool destroyTool;  // the trigger side instead of the solid side
    bool inUpdate;     // marked in an Update (after the physics step) instead of between frames
  };
  const Case cases[] = {{"target between frames", false, false},
                        {"tool between frames", true, false},
                        {"target in an update", false, true},
                        {"tool in an update", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
    GameObject* target = Box("Target", {0.5f, 0}, {1, 1}, false);
    GameObject* doomed = c.destroyTool ? tool : target;
    GameObject* survivor = c.destroyTool ? target : tool;
    Step();
    TakeLog();
    if (c.inUpdate) {
      auto* killer = survivor->AddComponent<heelwell::testing::Probe>();
      // The hook sits on the survivor and stays installed for the later steps, when the victim is
      // gone, so it captures a Ref instead of the raw pointer.
      Ref<GameObject> victim(doomed);
      killer->onUpdate = [victim](heelwell::testing::Probe& p) { p.world().Destroy(victim.Get()); };
      Step();  // the stays of this frame come first; Update marks the object, gone at frame end
      EXPECT_EQ(TakeLog().size(), 2u);
    } else {
      world().Destroy(doomed);
    }
    Step(2);
    EXPECT_EQ(TakeLog(), Journal{});
    EXPECT_EQ(physics().ContactCount(), 0u);
    world().DestroyNow(survivor);
  }
}

// Tool overlaps A with its right half and B with its left, so a second pair is still waiting when
// the first report marks it.
TEST_F(Physics2DTest, ObjectMarkedInsideAStayGetsNoFurtherReportThatFrame) {
  GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
  Box("A", {0.5f, 0}, {1, 1}, false);
  Box("B", {-0.5f, 0}, {1, 1}, false);
  // The first report the tool receives destroys it; nothing more is delivered for it.
  struct Destroyer : Component {
    // Destroy marks the object while physics is still handing out reports. The accepted journals
    // below all hold a Tool.stay entry, so the recorder on the same object must still hear the
    // report that causes the mark.
    void OnTriggerStay2D(Collider2D&) override { world().Destroy(&gameObject()); }
  };
  tool->AddComponent<Destroyer>();
  Step();
  // Only the first pair was reported (to its other side too, if that side heard first).
  const Journal log = TakeLog();
  // Four journals are right, since neither the first pair nor its first side is fixed. If Tool
  // hears first, the other side gets nothing; otherwise that side's entry is already written.
  const bool first = log == Journal{"Tool.stay(A)"} || log == Journal{"Tool.stay(B)"} ||
                     log == (Journal{"A.stay(Tool)", "Tool.stay(A)"}) ||
                     log == (Journal{"B.stay(Tool)", "Tool.stay(B)"});
  EXPECT_TRUE(first) << ::testing::PrintToString(log);
  Step();
  EXPECT_EQ(TakeLog(), Journal{});
}

// A receiver may delete the other side outright in the middle of a report: neither its own later
// components nor anyone else hear of the deleted collider again, in a stay or in an exit.
TEST_F(Physics2DTest, ADeletedColliderIsReportedToNoOneAfterwards) {
  struct Killer : Component {
    bool inStay = false, inExit = false;
    void Kill(Collider2D& other) { world().DestroyNow(&other.gameObject()); }
    void OnTriggerStay2D(Collider2D& other) override {
      if (inStay) Kill(other);
    }
    void OnTriggerExit2D(Collider2D& other) override {
      if (inExit) Kill(other);
    }
  };
  for (const bool inExit : {false, true}) {
    SCOPED_TRACE(inExit ? "in an exit" : "in a stay");
    auto* killer = TargetWithFirstListener<Killer>({0.5f, 0});
    GameObject* target = &killer->gameObject();
    GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
    GameObject* other = Box("Other", {-0.5f, 0}, {1, 1}, false);
    Step();
    EXPECT_EQ(TakeRawLog(), (Journal{"Target.stay(Tool)", "Tool.stay(Target)", "Tool.stay(Other)",
                                     "Other.stay(Tool)"}));
    killer->inStay = !inExit;
    killer->inExit = inExit;
    if (inExit) tool->transform().SetLocalPosition({0, 10, 0});
    Step();
    EXPECT_EQ(TakeRawLog(), Journal{});
    EXPECT_EQ(physics().ContactCount(), 0u);
    EXPECT_EQ(physics().JoinedCount(), 2u);
    Step();
    EXPECT_EQ(TakeRawLog(), Journal{});
    world().DestroyNow(target);
    world().DestroyNow(other);
  }
}

// A receiver may delete its own object in the middle of a report: the components after it on
// that object, and the other side, hear nothing more of it, and nothing reads the deleted object.
TEST_F(Physics2DTest, AReceiverThatDeletesItsOwnObjectEndsItsReport) {
  struct SelfKiller : Component {
    bool inStay = false, inExit = false;
    void OnTriggerStay2D(Collider2D&) override {
      if (inStay) world().DestroyNow(&gameObject());
    }
    void OnTriggerExit2D(Collider2D&) override {
      if (inExit) world().DestroyNow(&gameObject());
    }
  };
  for (const bool inExit : {false, true}) {
    SCOPED_TRACE(inExit ? "in an exit" : "in a stay");
    auto* killer = TargetWithFirstListener<SelfKiller>({0, 0});
    GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
    Step();
    EXPECT_EQ(TakeRawLog(), (Journal{"Target.stay(Tool)", "Tool.stay(Target)"}));
    killer->inStay = !inExit;
    killer->inExit = inExit;
    if (inExit) tool->transform().SetLocalPosition({0, 10, 0});
    Step();
    EXPECT_EQ(TakeRawLog(), Journal{});
    EXPECT_EQ(physics().ContactCount(), 0u);
    EXPECT_EQ(physics().JoinedCount(), 1u);
    world().DestroyNow(tool);
  }
}

// Each collider finds its own pairs when it leaves: switched off inside another pair's report,
// and between frames after that step dropped the ended pair.
TEST_F(Physics2DTest, ALeavingColliderEndsExactlyItsOwnContactsWhenever) {
  Box("Tool", {0, 0}, {3, 1}, true);
  GameObject* a = Box("A", {-1, 0}, {0.5f, 0.5f}, false);
  GameObject* b = Box("B", {0, 0}, {0.5f, 0.5f}, false);
  GameObject* c = Box("C", {1, 0}, {0.5f, 0.5f}, false);
  struct SwitchOffOnce : Component {
    Collider2D* victim = nullptr;
    void OnTriggerStay2D(Collider2D&) override {
      if (victim) victim->SetEnabled(false);
      victim = nullptr;
    }
  };
  a->AddComponent<SwitchOffOnce>()->victim = b->GetComponent<Collider2D>();
  Step();
  EXPECT_EQ(TakeRawLog(), (Journal{"Tool.stay(A)", "A.stay(Tool)", "Tool.exit(B:Untagged)",
                                   "B.exit(Tool:Untagged)", "Tool.stay(C)", "C.stay(Tool)"}));
  c->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(TakeRawLog(), (Journal{"Tool.exit(C:Untagged)", "C.exit(Tool:Untagged)"}));
  Step();
  EXPECT_EQ(TakeRawLog(), (Journal{"Tool.stay(A)", "A.stay(Tool)"}));
  EXPECT_EQ(physics().ContactCount(), 1u);
}

// A press between steps sees a collider where it is now, not where the last step left it, and
// the move still counts for the next step's contacts.
TEST_F(Physics2DTest, PointQueriesSeeCollidersWhereTheyAreNow) {
  for (int i = 0; i < 200; ++i) {  // enough for the grid to answer
    const int column = i % 20, row = i / 20;
    Box("Rest" + std::to_string(i),
        {2.0f * static_cast<float>(column), 10.0f + 2.0f * static_cast<float>(row)}, {1, 1}, false);
  }
  GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
  GameObject* under = Box("Under", {0.2f, 0}, {1, 1}, false);
  Step();
  TakeLog();
  std::vector<Collider2D*> hits;
  physics().OverlapPointAll(world(), {0.1f, 0}, hits);
  EXPECT_EQ(hits, (std::vector<Collider2D*>{tool->GetComponent<Collider2D>(),
                                            under->GetComponent<Collider2D>()}));
  tool->transform().SetLocalPosition({4, 10, 0});  // onto Rest2
  physics().OverlapPointAll(world(), {0.1f, 0}, hits);
  EXPECT_EQ(hits, std::vector<Collider2D*>{under->GetComponent<Collider2D>()});
  physics().OverlapPointAll(world(), {4, 10}, hits);
  EXPECT_EQ(hits, (std::vector<Collider2D*>{world().FindByName("Rest2")->GetComponent<Collider2D>(),
                                            tool->GetComponent<Collider2D>()}));
  physics().OverlapPointAll(world(), {-5, -5}, hits);
  EXPECT_EQ(hits, std::vector<Collider2D*>{});
  // A change of shape after the press counts too: wide enough now for Rest1 and Rest3.
  tool->GetComponent<BoxCollider2D>()->SetSize({3.2f, 1});
  Step();
  EXPECT_EQ(TakeLog(), (Journal{"Rest1.stay(Tool)", "Rest2.stay(Tool)", "Rest3.stay(Tool)",
                                "Tool.exit(Under:Untagged)", "Tool.stay(Rest1)", "Tool.stay(Rest2)",
                                "Tool.stay(Rest3)", "Under.exit(Tool:Untagged)"}));
}

TEST_F(Physics2DTest, CollidersOfOneObjectNeverTouchEachOther) {
  GameObject* tool = Box("Tool", {0, 0}, {1, 1}, true);
  tool->AddComponent<CircleCollider2D>()->SetTrigger(true);
  Step(2);
  EXPECT_EQ(TakeLog(), Journal{});
}

// Shapes under parents: a box or circle on a child of a moved, turned and scaled parent is
// tested against a tiny trigger probe at a world point.
TEST_F(Physics2DTest, ShapesFollowTheirParentsPositionRotationAndScale) {
  struct Case {
    const char* name;
    Vec3 parentPos, parentEuler, parentScale;
    Vec3 childPos, childEuler, childScale;
    bool circle;
    Vec2 size;  // box size, or (radius, _) for a circle
    Vec2 offset;
    Vec2 probe;
    bool expected;
  };
  const Case cases[] = {
      {"moved parent",
       {5, 2, 0},
       {},
       {1, 1, 1},
       {1, 0, 0},
       {},
       {1, 1, 1},
       false,
       {1, 1},
       {},
       {6.4f, 2.4f},
       true},
      {"moved parent, outside",
       {5, 2, 0},
       {},
       {1, 1, 1},
       {1, 0, 0},
       {},
       {1, 1, 1},
       false,
       {1, 1},
       {},
       {1.4f, 0},
       false},
      // A 4x0.5 bar turned 90 degrees by its parent stands upright.
      {"turned parent, along",
       {},
       {0, 0, 90},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {4, 0.5f},
       {},
       {0, 1.8f},
       true},
      {"turned parent, across",
       {},
       {0, 0, 90},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {4, 0.5f},
       {},
       {1.8f, 0},
       false},
      // A 45-degree square: the corner of its bounding box is outside the diamond.
      {"diamond, bounds corner",
       {},
       {0, 0, 45},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {2, 2},
       {},
       {1.3f, 1.3f},
       false},
      {"diamond, tip",
       {},
       {0, 0, 45},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {2, 2},
       {},
       {1.35f, 0},
       true},
      // Parent scaled (3, 1), child turned 90: the child's local x runs along world y, unscaled,
      // and its local y along world x, scaled by 3.
      {"scaled parent, turned child, long",
       {},
       {},
       {3, 1, 1},
       {},
       {0, 0, 90},
       {1, 1, 1},
       false,
       {1, 1},
       {},
       {1.4f, 0},
       true},
      {"scaled parent, turned child, short",
       {},
       {},
       {3, 1, 1},
       {},
       {0, 0, 90},
       {1, 1, 1},
       false,
       {1, 1},
       {},
       {0, 0.7f},
       false},
      {"offset scaled with parent",
       {},
       {},
       {2, 2, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {1, 1},
       {1, 0},
       {2.9f, 0},
       true},
      {"offset turned with parent",
       {},
       {0, 0, 90},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {1, 1},
       {2, 0},
       {0, 2},
       true},
      {"mirrored parent",
       {},
       {},
       {-1, 1, 1},
       {},
       {},
       {1, 1, 1},
       false,
       {1, 1},
       {1, 0},
       {-1, 0},
       true},
      {"circle, larger scale wins",
       {},
       {},
       {1, 3, 1},
       {},
       {},
       {1, 1, 1},
       true,
       {0.5f, 0},
       {},
       {1.4f, 0},
       true},
      {"circle, outside",
       {},
       {},
       {1, 3, 1},
       {},
       {},
       {1, 1, 1},
       true,
       {0.5f, 0},
       {},
       {1.6f, 0},
       false},
      {"circle offset turned",
       {1, 1, 0},
       {0, 0, 180},
       {1, 1, 1},
       {},
       {},
       {1, 1, 1},
       true,
       {0.3f, 0},
       {1, 0},
       {0, 1},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* parent = world().CreateGameObject("Parent");
    parent->transform().SetLocalPosition(c.parentPos);
    parent->transform().SetLocalEulerAngles(c.parentEuler);
    parent->transform().SetLocalScale(c.parentScale);
    GameObject* child = world().CreateGameObject("Shape", parent);
    child->transform().SetLocalPosition(c.childPos);
    child->transform().SetLocalEulerAngles(c.childEuler);
    child->transform().SetLocalScale(c.childScale);
    Collider2D* shape;
    if (c.circle) {
      auto* circle = child->AddComponent<CircleCollider2D>();
      circle->SetRadius(c.size.x);
      shape = circle;
    } else {
      auto* box = child->AddComponent<BoxCollider2D>();
      box->SetSize(c.size);
      shape = box;
    }
    shape->SetOffset(c.offset);
    GameObject* probe = Circle("Probe", c.probe, 0.01f, true);
    Step();
    EXPECT_EQ(physics().IsTouching(*shape, *probe->GetComponent<Collider2D>()), c.expected);
    EXPECT_EQ(shape->OverlapPoint(c.probe), c.expected);
    const Rect b = shape->WorldBounds();
    if (c.expected) {
      EXPECT_TRUE(b.Contains(c.probe));
    }
    world().DestroyNow(parent);
    world().DestroyNow(probe);
    TakeLog();
  }
}

// The sweep against a plain all-pairs check on a random scene that moves every frame.
TEST_F(Physics2DTest, BroadphaseFindsExactlyThePairsThatAllPairsTestingFinds) {
  Random random(7);
  std::vector<Collider2D*> colliders;
  for (int i = 0; i < 300; ++i) {
    const Vec2 at{random.Range(-10.0f, 10.0f), random.Range(-10.0f, 10.0f)};
    GameObject* go = world().CreateGameObject("C" + std::to_string(i));
    go->transform().SetLocalPosition({at.x, at.y, 0});
    go->transform().SetLocalEulerAngles({0, 0, random.Range(0.0f, 90.0f)});
    Collider2D* c;
    if (i % 3 == 0) {
      auto* circle = go->AddComponent<CircleCollider2D>();
      circle->SetRadius(random.Range(0.1f, 1.0f));
      c = circle;
    } else {
      auto* box = go->AddComponent<BoxCollider2D>();
      box->SetSize({random.Range(0.1f, 2.5f), random.Range(0.1f, 2.5f)});
      c = box;
    }
    c->SetTrigger(i % 4 == 0);
    colliders.push_back(c);
  }
  for (int frame = 0; frame < 5; ++frame) {
    for (size_t i = 0; i < colliders.size(); i += 2) {
      Transform& t = colliders[i]->transform();
      t.SetLocalPosition(t.localPosition() + Vec3{random.Range(-3.0f, 3.0f), 0, 0});
    }
    Step();
    size_t expected = 0;
    for (size_t i = 0; i < colliders.size(); ++i)
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        Collider2D* a = colliders[i];
        Collider2D* b = colliders[j];
        const bool reportable = a->isTrigger() || b->isTrigger();
        const WorldShape sa = dynamic_cast<BoxCollider2D*>(a)
                                  ? WorldShape::Of(*static_cast<BoxCollider2D*>(a))
                                  : WorldShape::Of(*static_cast<CircleCollider2D*>(a));
        const WorldShape sb = dynamic_cast<BoxCollider2D*>(b)
                                  ? WorldShape::Of(*static_cast<BoxCollider2D*>(b))
                                  : WorldShape::Of(*static_cast<CircleCollider2D*>(b));
        const bool touching = reportable && sa.Overlaps(sb);
        expected += touching;
        ASSERT_EQ(physics().IsTouching(*a, *b), touching)
            << "frame " << frame << " pair " << i << "," << j;
      }
    EXPECT_EQ(physics().ContactCount(), expected);
    EXPECT_GT(expected, 0u);
  }
}

TEST_F(Physics2DTest, CollidersOnInactiveOrTemplateObjectsTakeNoPart) {
  Box("Tool", {0, 0}, {1, 1}, true);
  GameObject* asleep = Box("Asleep", {0.5f, 0}, {1, 1}, false);
  asleep->SetActive(false);
  GameObject* tmpl = world().CreateTemplateObject("Template");
  // Template has no recorder, so a contact with it would show as Tool.stay(Template).
  tmpl->AddComponent<BoxCollider2D>();
  Step();
  EXPECT_EQ(TakeLog(), Journal{});
  asleep->SetActive(true);
  Step();
  EXPECT_EQ(TakeLog(), (Journal{"Asleep.stay(Tool)", "Tool.stay(Asleep)"}));
}

}  // namespace
}  // namespace heelwell::engine
