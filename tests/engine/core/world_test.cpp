/*
 * Runs a small world frame by frame and checks when and in what order it calls its components.
 * Probes write their callbacks as "label.Callback" into one static journal; a test changes
 * objects, steps the world and compares the journal with the order expected. Other tests put code
 * into a probe's or a system's callback, to create, move or destroy objects in the middle of a
 * pass. The last ones cover Invoke and sequences, whose waits follow game time or real time.
 */
#include "engine/core/world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using testing::Probe;
using Journal = std::vector<std::string>;

class WorldTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // The journal is static and would otherwise still hold the entries of the test before.
  WorldTest() { Probe::Journal().clear(); }
  // On an active object Awake runs inside AddComponent, before the caller has a pointer to set the
  // label through. The label is therefore left in a static beforehand, and put back to "probe"
  // afterwards so that later probes do not inherit it.
  Probe* AddProbe(GameObject* go, const std::string& label) {
    Probe::NextLabel() = label;
    Probe* p = go->AddComponent<Probe>();
    Probe::NextLabel() = "probe";
    return p;
  }
  // A template of two objects, each with a probe, the child referencing the root.
  GameObject* MakeTemplate(bool active) {
    GameObject* root = world().CreateTemplateObject("Root");
    root->SetActive(active);
    // Here the label can be set after the component is added, because the components of a template
    // do not wake and so have written nothing yet.
    root->AddComponent<Probe>()->label = "root";
    GameObject* child = world().CreateTemplateObject("Child", root);
    Probe* p = child->AddComponent<Probe>();
    p->label = "child";
    p->other = root;
    return root;
  }
  // Matches anywhere in an entry: "Update" drops "a.Update" and "a.LateUpdate" alike, while
  // "LateUpdate" leaves "a.Update" in place.
  static Journal Without(const Journal& j, const std::string& what) {
    Journal out;
    for (const auto& e : j)
      if (e.find(what) == std::string::npos) out.push_back(e);
    return out;
  }
};

TEST_F(WorldTest, ActiveTemplateWakesBeforeInstantiateReturnsAndStartsBeforeFirstUpdate) {
  GameObject* copy = world().Instantiate(*MakeTemplate(true));
  // Checked before any Step, so these calls were made inside Instantiate. Each object finishes
  // Awake and OnEnable before the next begins.
  EXPECT_EQ(Probe::Journal(),
            (Journal{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
  Step();
  // Start runs for both objects before either has its first Update, so an Update can rely on the
  // other object having started.
  EXPECT_EQ(Without(Probe::Journal(), "LateUpdate"),
            (Journal{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable", "root.Start",
                     "child.Start", "root.Update", "child.Update"}));
  // The child's reference was remapped to the copy of the root, not the template.
  EXPECT_EQ(copy->Child(0)->GetComponent<Probe>()->other.Get(), copy);
}

TEST_F(WorldTest, InactiveTemplateWakesAtFirstActivationOnly) {
  GameObject* copy = world().Instantiate(*MakeTemplate(false));
  // Two whole frames pass to show that frames alone do not wake an inactive copy.
  Step(2);
  EXPECT_TRUE(Probe::Journal().empty());
  copy->SetActive(true);
  EXPECT_EQ(Probe::Journal(),
            (Journal{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
  // Switching off and on again before any frame brings OnDisable and a second OnEnable but no
  // second Awake. Start still waits for the Step and runs once.
  copy->SetActive(false);
  copy->SetActive(true);
  Step();
  EXPECT_EQ(
      Without(Probe::Journal(), "Update"),
      (Journal{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable", "root.OnDisable",
               "child.OnDisable", "root.OnEnable", "child.OnEnable", "root.Start", "child.Start"}));
}

TEST_F(WorldTest, NoUpdateWhileDisabledOrInactive) {
  GameObject* go = world().CreateGameObject("A");
  Probe* p = AddProbe(go, "a");
  Step();
  // Drops what waking and the first frame wrote, so that only the changes below are left to see.
  Probe::Journal().clear();
  p->SetEnabled(false);
  Step();
  // The probe is already disabled, so making its object inactive brings no second OnDisable.
  // Enabling it on the inactive object brings no OnEnable either, which leaves a single entry.
  go->SetActive(false);
  p->SetEnabled(true);
  Step();
  EXPECT_EQ(Probe::Journal(), (Journal{"a.OnDisable"}));
}

TEST_F(WorldTest, StartWaitsUntilTheComponentIsFirstEnabled) {
  GameObject* go = world().CreateGameObject("A");
  Probe* p = AddProbe(go, "a");
  // AddProbe has already woken and enabled the probe. Disabling it before the first frame holds
  // back Start, which then comes after the next OnEnable and ahead of the first Update.
  p->SetEnabled(false);
  Step(2);
  EXPECT_EQ(Probe::Journal(), (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  p->SetEnabled(true);
  Step();
  EXPECT_EQ(Without(Probe::Journal(), "LateUpdate"),
            (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(WorldTest, ObjectCreatedDuringUpdateStartsBeforeItsOwnFirstUpdate) {
  GameObject* spawner = world().CreateGameObject("Spawner");
  Probe* p = AddProbe(spawner, "spawner");
  p->onUpdate = [this](Probe& self) {
    // The counter lets only the first Update spawn; otherwise the second frame would add another
    // object and more entries.
    if (self.counter++ == 0) AddProbe(world().CreateGameObject("Spawned"), "spawned");
  };
  Step(2);
  Journal j = Without(Without(Probe::Journal(), "LateUpdate"), "spawner.");
  // One Update after two frames: the object wakes as soon as it is made in the first frame, but is
  // first updated in the second.
  EXPECT_EQ(j, (Journal{"spawned.Awake", "spawned.OnEnable", "spawned.Start", "spawned.Update"}));
}

// Destroyed at once from an Update, an object before the updating one and one after it: the
// rest of the pass still updates every other object once and never the one just gone; destroyed
// at once between frames, the next frame updates the others.
TEST_F(WorldTest, DestroyNowDuringAndBetweenUpdatePassesLeavesTheOthersUpdatedOnce) {
  std::vector<Probe*> probes;
  std::vector<Ref<GameObject>> objects;
  for (int i = 0; i < 6; ++i) {
    GameObject* go = world().CreateGameObject("P" + std::to_string(i));
    probes.push_back(AddProbe(go, "p" + std::to_string(i)));
    objects.emplace_back(go);
  }
  std::vector<int> updates(probes.size(), 0);
  for (size_t i = 0; i < probes.size(); ++i)
    probes[i]->onUpdate = [&updates, i](Probe&) { ++updates[i]; };
  // Replaces the plain counting callback the loop gave to p2, and so has to count for itself.
  probes[2]->onUpdate = [&, this](Probe&) {
    ++updates[2];
    // Destroys in the first frame only, since the two objects are gone by the second.
    if (updates[2] != 1) return;
    world().DestroyNow(objects[0].Get());
    world().DestroyNow(objects[4].Get());
  };
  Step();
  // p0 had its update before it was destroyed and p4 had not, hence 1 and 0. Were the list closed
  // up during the pass, losing p0 would move p3 back a place and it would be skipped.
  EXPECT_EQ(updates, (std::vector<int>{1, 1, 1, 1, 0, 1}));
  world().DestroyNow(objects[1].Get());
  Step();
  // p1 was destroyed between the frames and stays at 1, while p2, p3 and p5 reach 2.
  EXPECT_EQ(updates, (std::vector<int>{1, 1, 2, 2, 0, 2}));
  EXPECT_FALSE(objects[0] || objects[1] || objects[4]);
}

// A scene torn down at once, in which one OnDestroy destroys at once two objects further on in the
// same teardown and one outside it: each of them hears OnDisable and OnDestroy once, in the nested
// teardown, and the outer one goes on with the objects still there.
TEST_F(WorldTest, TearingDownManyTreesLetsOnDestroyDeleteOthersAtOnce) {
  constexpr int kCount = 40;
  std::vector<GameObject*> roots;
  std::vector<Ref<GameObject>> refs;
  for (int i = 0; i < kCount; ++i) {
    GameObject* go = world().CreateGameObject("P" + std::to_string(i));
    AddProbe(go, "p" + std::to_string(i));
    roots.push_back(go);
    refs.emplace_back(go);
  }
  GameObject* outside = world().CreateGameObject("Outside");
  AddProbe(outside, "outside");
  // p0 is first in the teardown, so p10 and p20 are still to come when this runs, and "Outside" is
  // not in the list at all.
  roots[0]->GetComponent<Probe>()->onDestroy = [&, this](Probe&) {
    world().DestroyNow(refs[10].Get());
    world().DestroyNow(refs[20].Get());
    world().DestroyNow(outside);
  };
  // Leaves out the entries from waking, so that the comparison covers the teardown alone.
  Probe::Journal().clear();
  world().DestroyTreesNow(roots);

  Journal expected;
  const auto gone = [&](const std::string& label) {
    expected.push_back(label + ".OnDisable");
    expected.push_back(label + ".OnDestroy");
  };
  // p0 has written its own OnDestroy before its reaction destroys the others, so its two entries
  // stand ahead of theirs.
  gone("p0");
  gone("p10");
  gone("p20");
  gone("outside");
  // p10 and p20 are left out because the outer teardown must not call them a second time.
  for (int i = 1; i < kCount; ++i)
    if (i != 10 && i != 20) gone("p" + std::to_string(i));
  EXPECT_EQ(Probe::Journal(), expected);
  EXPECT_EQ(world().ObjectCount(), 0u);
  for (const auto& ref : refs) EXPECT_FALSE(ref);
}

// A system that runs a game's reaction when it hears an object is destroyed, as a report to a
// receiver would.
class ReactingSystem : public WorldSystem {
 public:
  std::vector<std::string> heard;
  std::string when;
  std::function<void()> react;
  void ObjectDestroyed(GameObject& go) override {
    heard.push_back(go.name());
    // The reaction is taken out of the member before it runs. It may destroy objects and so lead
    // back into this method, where it must not start again, and the function being run stays alive
    // until the call ends.
    if (go.name() == when && react) std::exchange(react, nullptr)();
  }
};

// Trees torn down at once (two children of a survivor, a top object between them), while a system
// hearing of one of them moves or destroys objects: the survivors end with no child that is gone.
TEST_F(WorldTest, SystemsThatMoveOrDestroyObjectsWhileHearingOfATeardownLeaveNoDeletedChild) {
  struct Scene {
    GameObject *survivor, *other, *a, *top, *b;
  };
  struct Case {
    const char* name;
    const char* when;
    std::function<void(World&, const Scene&)> react;
    std::vector<std::string> heard;
    // The objects remaining afterwards: Survivor and Other make 2, and the case that destroys
    // Other as well leaves 1.
    size_t left;
  };
  // In the first case Top has been heard of but can still be given a parent, so Other must lose it
  // again. In the second B is heard of once, although both the reaction and the outer teardown
  // destroy it. In the third Other is heard of in the nested teardown, between Top and B.
  const std::vector<Case> cases = {
      {"a top object already heard of moves under a survivor",
       "B",
       [](World&, const Scene& s) { s.top->SetParent(s.other); },
       {"A", "Top", "B"},
       2},
      {"a child not heard of yet is destroyed at once",
       "Top",
       [](World& w, const Scene& s) { w.DestroyNow(s.b); },
       {"A", "Top", "B"},
       2},
      {"a survivor is destroyed at once",
       "Top",
       [](World& w, const Scene& s) { w.DestroyNow(s.other); },
       {"A", "Top", "Other", "B"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world of its own for each case, so that the object counts and the reacting system start
    // afresh.
    heelwell::testing::TestWorld tw;
    World& w = tw.world();
    auto* system = w.AddSystem(std::make_unique<ReactingSystem>());
    Scene s{};
    s.survivor = w.CreateGameObject("Survivor");
    s.other = w.CreateGameObject("Other");
    s.a = w.CreateGameObject("A", s.survivor);
    s.top = w.CreateGameObject("Top");
    s.b = w.CreateGameObject("B", s.survivor);
    // The plain pointers in the scene cannot tell whether an object still exists, so the checks
    // after the teardown use these.
    const Ref<GameObject> survivor(s.survivor), other(s.other);
    system->when = c.when;
    // The scene is captured by value and the case by reference; the case lives in the vector,
    // which outlasts this world.
    system->react = [&w, &c, s] { c.react(w, s); };
    // A and B are children of Survivor and Top has no parent, so the teardown has to take children
    // out of a list that remains in use.
    GameObject* const doomed[] = {s.a, s.top, s.b};
    w.DestroyTreesNow(doomed);
    EXPECT_EQ(system->heard, c.heard);
    EXPECT_EQ(w.ObjectCount(), c.left);
    ASSERT_TRUE(survivor);
    EXPECT_TRUE(survivor->children().empty());
    // Other is gone in the third case and must not be read then.
    if (other) {
      EXPECT_TRUE(other->children().empty());
    }
  }
}

TEST_F(WorldTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
  GameObject* parent = world().CreateGameObject("Parent");
  GameObject* child = world().CreateGameObject("Child", parent);
  AddProbe(child, "child");
  Ref<GameObject> parentRef(parent), childRef(child);
  // Filled in during the Update, because after Step the objects are gone and could no longer be
  // asked.
  bool reachableInSameFrame = false, childMarkedInSameFrame = false;
  Probe* killer = AddProbe(world().CreateGameObject("Killer"), "killer");
  killer->onUpdate = [&](Probe& self) {
    if (self.counter++ != 0) return;
    world().Destroy(parentRef.Get());
    reachableInSameFrame = parentRef && childRef && childRef->GetComponent<Probe>() != nullptr;
    // The mark reaches the child within the same call, although Destroy was given only the parent.
    childMarkedInSameFrame = childRef->markedForDestroy();
  };
  Step();
  EXPECT_TRUE(reachableInSameFrame);
  EXPECT_TRUE(childMarkedInSameFrame)
      << "a child of a destroyed object counts as destroyed at once";
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  const Journal& j = Probe::Journal();
  EXPECT_NE(std::find(j.begin(), j.end(), "child.OnDestroy"), j.end());
}

TEST_F(WorldTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  // Has to exist before the Step, so that the message is logged while it listens.
  LogCapture log;
  // Made before the good probe and so updated first; the good one's Update then shows that the
  // pass went on after the exception.
  Probe* bad = AddProbe(world().CreateGameObject("Faulty"), "bad");
  bad->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
  Probe* good = AddProbe(world().CreateGameObject("Fine"), "good");
  Step();
  EXPECT_EQ(log.CountContaining("Probe.Update on 'Faulty': boom", LogLevel::Error), 1);
  const Journal& j = Probe::Journal();
  EXPECT_NE(std::find(j.begin(), j.end(), "good.Update"), j.end());
  EXPECT_TRUE(good->started());
}

// ---- timing ----

TEST_F(WorldTest, InvokeByNameRunsAfterItsDelayInGameTimeOnly) {
  Probe* p = AddProbe(world().CreateGameObject("A"), "a");
  p->Invoke("Count", 0.5f);
  StepSeconds(0.45f);
  EXPECT_EQ(p->counter, 0);
  // At scale 0 two seconds of frames add no game time. The delay resumes from 0.45 s, and the 0.1
  // s further down brings it to 0.55 s, past the 0.5 s asked for.
  world().time().timeScale = 0;
  StepSeconds(2.0f);
  EXPECT_EQ(p->counter, 0) << "no invocation while the time scale is 0";
  world().time().timeScale = 1;
  StepSeconds(0.1f);
  EXPECT_EQ(p->counter, 1);
  // A plain Invoke runs once, so another second leaves the count at 1.
  StepSeconds(1.0f);
  EXPECT_EQ(p->counter, 1);
}

TEST_F(WorldTest, InvokeRepeatingCarriesTheRemainderAndSurvivesDeactivation) {
  GameObject* go = world().CreateGameObject("A");
  Probe* p = AddProbe(go, "a");
  // A first call at 0 s and one each 0.25 s make 1 + 10 / 0.25 = 41 in ten seconds, give or take
  // one for where the frames fall. Dropping the remainder at each call would lose time and fall
  // short.
  p->InvokeRepeating("Count", 0.0f, 0.25f);
  go->SetActive(false);
  StepSeconds(10.0f);
  EXPECT_NEAR(p->counter, 41, 1);
  p->CancelInvoke("Count");
  // Had the cancel failed, this second would add about four calls, more than the tolerance of one
  // allows.
  StepSeconds(1.0f);
  EXPECT_NEAR(p->counter, 41, 1);
  EXPECT_FALSE(p->IsInvoking("Count"));
}

TEST_F(WorldTest, UnknownMethodNameIsALoggedError) {
  LogCapture log;
  Probe* p = AddProbe(world().CreateGameObject("A"), "a");
  p->Invoke("NoSuchMethod", 0.1f);
  // No Step is needed: the name is checked when Invoke is called, not when the delay is over.
  EXPECT_EQ(log.CountContaining("has no method 'NoSuchMethod'", LogLevel::Error), 1);
}

struct SequenceProbe : Component {
  std::vector<std::string> steps;
  float gameWait = 1.0f;
  // Each entry marks a wait that has ended, so the number of steps tells how far the sequence has
  // come.
  Sequence Run() {
    steps.push_back("begin");
    co_await Wait(0.0f);
    steps.push_back("after wait 0");
    co_await Wait(gameWait);
    steps.push_back("after game wait");
    co_await WaitRealtime(1.0f);
    steps.push_back("after real wait");
  }
};

TEST_F(WorldTest, SequenceStepsFollowGameAndRealTime) {
  auto* s = world().CreateGameObject("S")->AddComponent<SequenceProbe>();
  s->StartSequence(s->Run());
  EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"})) << "runs at once up to the first wait";
  Step();
  EXPECT_EQ(s->steps.size(), 2u) << "wait 0 resumes in a later frame";
  world().time().timeScale = 0;
  // Three seconds would be more than enough for the one-second wait if it counted real time.
  StepSeconds(3.0f);
  EXPECT_EQ(s->steps.size(), 2u) << "game-time wait stands still at time scale 0";
  world().time().timeScale = 1;
  // Slightly more than the one-second wait, so that the rounding to whole frames cannot leave it
  // unfinished.
  StepSeconds(1.05f);
  EXPECT_EQ(s->steps.size(), 3u);
  world().time().timeScale = 0;
  StepSeconds(1.05f);
  EXPECT_EQ(s->steps.size(), 4u) << "real-time wait goes on at time scale 0";
}

TEST_F(WorldTest, SequenceStopsWhenItsObjectIsDeactivated) {
  GameObject* go = world().CreateGameObject("S");
  auto* s = go->AddComponent<SequenceProbe>();
  s->StartSequence(s->Run());
  // Deactivation ends the sequence for good, so activating again does not resume it. This differs
  // from InvokeRepeating, which goes on while its object is inactive.
  go->SetActive(false);
  go->SetActive(true);
  // Longer than all the waits together, about two seconds, so a sequence that was still running
  // would have added steps.
  StepSeconds(5.0f);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(world().scheduler().RunningSequences(), 0u);
}

TEST_F(WorldTest, SequenceDiesWithItsDestroyedOwner) {
  GameObject* go = world().CreateGameObject("S");
  auto* s = go->AddComponent<SequenceProbe>();
  s->StartSequence(s->Run());
  // The component is gone after the next frame, so only the scheduler is asked below. It must have
  // dropped the sequence, because resuming it would use a destroyed owner.
  world().Destroy(go);
  StepSeconds(5.0f);
  EXPECT_EQ(world().scheduler().RunningSequences(), 0u);
}

}  // namespace
}  // namespace heelwell::engine
