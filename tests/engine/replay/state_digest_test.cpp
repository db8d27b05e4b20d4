// The state digest: equal game states give equal digests whatever else the process did, and any
// one change of state is named by the place it happened.
#include "engine/replay/state_digest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using heelwell::testing::EventProbe;
using heelwell::testing::Probe;
using heelwell::testing::TestWorld;

// A small scene with every kind of value the digest reads: a panel of three equally named buttons
// whose probes point forwards and backwards in the walk, an event aimed at a button, an asset
// reference, an inactive object, and a few stored values.
struct Scene {
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  GameObject* buttons[3] = {};
  GameObject* foot = nullptr;
  GameObject* hidden = nullptr;
  EventProbe* events = nullptr;
  SpriteRenderer* renderer = nullptr;

  // The change cases below name objects by the paths built here and rely on these exact values, so
  // a new name, parent or creation order here changes what they must expect.
  explicit Scene(TestWorld& t) {
    World& w = t.world();
    canvas = w.CreateGameObject("Canvas");
    panel = w.CreateGameObject("Panel", canvas);
    for (int i = 0; i < 3; ++i) {
      buttons[i] = w.CreateGameObject("Button", panel);
      Probe* p = buttons[i]->AddComponent<Probe>();
      p->label = "button";
      // The counter is what tells the equally named buttons apart. When button 1 is destroyed, the
      // one with counter 2 moves up to index 1, where 1 was recorded, and so the difference shows
      // up in Probe.counter.
      p->counter = i;
    }
    foot = w.CreateGameObject("Foot");
    foot->transform().SetLocalPosition({1.5f, -2.25f, 0});
    foot->transform().SetLocalEulerAngles({0, 0, 30});
    // A reference to an object the walk has already passed, and to the last of three equal names,
    // so a digest that kept only the target's name could not tell it from its siblings.
    foot->AddComponent<Probe>()->other = buttons[2];
    buttons[0]->GetComponent<Probe>()->other = foot;  // a reference ahead in the walk
    events = foot->AddComponent<EventProbe>();
    events->onFire.calls.push_back({buttons[1], "Probe", "Add", int32_t{3}});
    renderer = foot->AddComponent<SpriteRenderer>();
    renderer->sprite = w.assets().Find<Sprite>("dirt_1");
    hidden = w.CreateGameObject("Hidden", foot);
    // Switched off before its probe is added; the digest must still cover the fields of an object
    // that is not active.
    hidden->SetActive(false);
    hidden->AddComponent<Probe>()->label = "asleep";

    // One stored value of each type: whole number, float and text.
    t.store().SetInt("TotalCoins", 120);
    t.store().SetFloat("SoundVolume", 0.8f);
    t.store().SetString("RewardType", "coins");
  }
};

// A world of its own for each build; the handle table is shared by the process, so objects made
// and dropped first move every later handle to other slots and generations.
struct Built {
  // Members are initialised in the order they are declared, not in the order of the initialiser
  // list. The world must come first, then the churn, then the scene; moving `churned` below
  // `scene` would create the scratch objects too late to shift the scene's handles.
  TestWorld test;
  bool churned;
  Scene scene;
  explicit Built(int objectsMadeBefore = 0)
      : churned(Churn(test, objectsMadeBefore)), scene(test) {}
  // Returns a value only so that it can run as a member's initialiser, between the making of the
  // world and of the scene. Each object is destroyed before the next is made, so none is left for
  // the digest to see.
  static bool Churn(TestWorld& t, int count) {
    for (int i = 0; i < count; ++i) t.world().DestroyNow(t.world().CreateGameObject("Scratch"));
    return count > 0;
  }
  // Reads the world anew on each call, so a digest taken earlier keeps the state from before a
  // change.
  StateDigest Digest() { return StateDigest::Of(test.world()); }
};

TEST(StateDigestTest, SameStateGivesSameDigestWhateverTheProcessMadeBefore) {
  Built first;
  Built second(7);
  // If the sprite were missing in both worlds, the digests could agree without an asset reference
  // ever being compared.
  ASSERT_TRUE(first.scene.renderer->sprite) << "the art is found by name";
  const StateDigest a = first.Digest(), b = second.Digest();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Checksum(), b.Checksum());
  EXPECT_EQ(FirstDifference(a, b), std::nullopt);

  // Captured again into a digest that held a larger world, nothing of that world remains.
  StateDigest reused = StateDigest::Of(second.test.world());
  second.test.world().CreateGameObject("Extra");
  reused.Capture(first.test.world());
  EXPECT_EQ(reused, a);
}

TEST(StateDigestTest, KeysNameEveryObjectFieldAndStoreValue) {
  Built built;
  const StateDigest d = built.Digest();
  // The first of several equal names carries no number and later ones count from 1, so the third
  // button is Button[2]. A colon parts the object's path from what is read of it, and a dot parts
  // a component from its field.
  for (const char* key :
       {"Canvas:active", "Canvas/Panel/Button:Probe.counter", "Canvas/Panel/Button[2]:Probe.other",
        "Foot:transform", "Foot:Probe", "Foot:EventProbe.onFire", "Foot:SpriteRenderer.sprite",
        "Foot/Hidden:active", "Foot/Hidden:Probe.label", "world:random", "store:TotalCoins"}) {
    EXPECT_TRUE(d.Find(key)) << key;
  }
  // Every described field of a component has its own entry.
  size_t spriteFields = 0;
  // The dot at the end of the prefix leaves out an entry for the component itself, of the kind
  // that "Foot:Probe" names above, so only fields are counted.
  for (size_t i = 0; i < d.size(); ++i)
    spriteFields += d[i].key.starts_with("Foot:SpriteRenderer.");
  // The expected count comes from the type's own description, so a newly described field is
  // checked here without a change to the test.
  EXPECT_EQ(spriteFields, TypeRegistry::Of<SpriteRenderer>().fields.size());
}

struct ChangeCase {
  const char* name;
  // Applied to the second of two worlds that were built alike, before either digest is taken.
  std::function<void(Built&)> change;
  const char* difference;  // what FirstDifference names; null: the digest must not change
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class StateDigestChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// The untouched world is always the first argument, so "only in the second" means that the change
// added something and "only in the first" that it removed something.
TEST_P(StateDigestChangeTest, OneChangeIsNamedExactly) {
  const ChangeCase& c = GetParam();
  Built original, changed;
  c.change(changed);
  const StateDigest a = original.Digest(), b = changed.Digest();
  if (!c.difference) {
    EXPECT_EQ(FirstDifference(a, b), std::nullopt);
    EXPECT_EQ(a.Checksum(), b.Checksum());
    return;
  }
  EXPECT_NE(a.Checksum(), b.Checksum());
  // With no difference found, the placeholder text makes the check fail with a readable message
  // instead of reading an empty optional.
  EXPECT_EQ(FirstDifference(a, b).value_or("(none)"), c.difference);
}

// Gives the component itself, not a copy, so a case can change its fields in place. The index must
// be 0 to 2; Scene puts a probe on each of those buttons.
Probe& ButtonProbe(Built& b, int i) {
  return *b.scene.buttons[i]->GetComponent<Probe>();
}
// The smallest possible step upwards: 1.5 becomes about 1.50000012. A digest that rounded its
// floats, or kept them as short text, would miss it.
float NextUp(float v) {
  return std::nextafter(v, INFINITY);
}

// The last argument turns each case's name into part of the test's name, where GoogleTest accepts
// only letters, digits and underscores, so case names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, StateDigestChangeTest,
    ::testing::Values(
        ChangeCase{"IntField", [](Built& b) { ButtonProbe(b, 2).counter = 5; },
                   "object Canvas/Panel/Button[2], field Probe.counter"},
        ChangeCase{"TextFieldOfInactiveObject",
                   [](Built& b) { b.scene.hidden->GetComponent<Probe>()->label = "awake"; },
                   "object Foot/Hidden, field Probe.label"},
        ChangeCase{
            "ReferenceToAnEquallyNamedSibling",
            [](Built& b) { b.scene.foot->GetComponent<Probe>()->other = b.scene.buttons[1]; },
            "object Foot, field Probe.other"},
        ChangeCase{"ReferenceEmptied", [](Built& b) { ButtonProbe(b, 0).other = nullptr; },
                   "object Canvas/Panel/Button, field Probe.other"},
        ChangeCase{"EventArgument",
                   [](Built& b) { b.scene.events->onFire.calls[0].arg = int32_t{4}; },
                   "object Foot, field EventProbe.onFire"},
        ChangeCase{"EventTarget",
                   [](Built& b) { b.scene.events->onFire.calls[0].target = b.scene.buttons[2]; },
                   "object Foot, field EventProbe.onFire"},
        ChangeCase{"EnumField", [](Built& b) { b.scene.events->mode = EventProbe::Mode::Down; },
                   "object Foot, field EventProbe.mode"},
        ChangeCase{"AssetField",
                   [](Built& b) {
                     b.scene.renderer->sprite = b.test.world().assets().Find<Sprite>("dirt_2");
                   },
                   "object Foot, field SpriteRenderer.sprite"},
        ChangeCase{"ColourByOneStep",
                   [](Built& b) { b.scene.renderer->color.a = std::nextafter(1.0f, 0.0f); },
                   "object Foot, field SpriteRenderer.color"},
        ChangeCase{"ActiveFlag", [](Built& b) { b.scene.panel->SetActive(false); },
                   "object Canvas/Panel, active flag"},
        ChangeCase{"PositionByOneStep",
                   [](Built& b) {
                     Transform& t = b.scene.foot->transform();
                     // This is a copy, so the changed position takes effect only through
                     // SetLocalPosition below.
                     Vec3 p = t.localPosition();
                     p.x = NextUp(p.x);
                     t.SetLocalPosition(p);
                   },
                   "object Foot, transform"},
        ChangeCase{"ScaleOfAChild",
                   [](Built& b) {
                     b.scene.hidden->transform().SetLocalScale({1, 2, 1});
                   },
                   "object Foot/Hidden, transform"},
        ChangeCase{"ComponentDisabled", [](Built& b) { b.scene.renderer->SetEnabled(false); },
                   "object Foot, enabled flag of SpriteRenderer"},
        ChangeCase{"ObjectAdded",
                   [](Built& b) { b.test.world().CreateGameObject("Button", b.scene.panel); },
                   "object Canvas/Panel/Button[3], active flag (only in the second)"},
        ChangeCase{"ObjectDestroyed",
                   [](Built& b) { b.test.world().DestroyNow(b.scene.buttons[1]); },
                   // the third button now stands second among its equals
                   "object Canvas/Panel/Button[1], field Probe.counter"},
        ChangeCase{"RandomNumberDrawn", [](Built& b) { b.test.world().random().NextU64(); },
                   "world random"},
        ChangeCase{"StoredInt", [](Built& b) { b.test.store().SetInt("TotalCoins", 121); },
                   "store value TotalCoins"},
        ChangeCase{"StoredFloatByOneStep",
                   [](Built& b) { b.test.store().SetFloat("SoundVolume", NextUp(0.8f)); },
                   "store value SoundVolume"},
        ChangeCase{"StoredIntBecomesText",
                   [](Built& b) { b.test.store().SetString("TotalCoins", "120"); },
                   "store value TotalCoins"},
        ChangeCase{"StoreValueAdded", [](Built& b) { b.test.store().SetInt("Zzz", 0); },
                   "store value Zzz (only in the second)"},
        ChangeCase{"StoreValueDeleted", [](Built& b) { b.test.store().DeleteKey("RewardType"); },
                   "store value RewardType (only in the first)"},
        // Listeners added from code are closures: they are not state the digest can compare.
        ChangeCase{"ListenerAdded", [](Built& b) { b.scene.events->onFire.AddListener([] {}); },
                   nullptr}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// Three pairs would collide if keys were merely joined text: the root "a/b" with the child b of a,
// the root "Button[1]" with the second "Button", and the active flag of the root "store" with the
// stored value "active".
TEST(StateDigestTest, NamesThatLookLikeKeysStillGiveDistinctKeys) {
  TestWorld t;
  World& w = t.world();
  // "a/b" at the top and "b" under "a"; a root called "store" and a stored value "active".
  w.CreateGameObject("a/b");
  GameObject* a = w.CreateGameObject("a");
  GameObject* b = w.CreateGameObject("b", a);
  w.CreateGameObject("store");
  w.CreateGameObject("Button[1]");
  w.CreateGameObject("Button");
  w.CreateGameObject("Button");
  t.store().SetInt("active", 1);
  const StateDigest before = StateDigest::Of(w);

  // A set drops repeats, so its size matches the digest's only if no two entries share a key.
  std::set<std::string> keys;
  for (size_t i = 0; i < before.size(); ++i) keys.emplace(before[i].key);
  EXPECT_EQ(keys.size(), before.size()) << "every key is unique";

  b->transform().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(FirstDifference(before, StateDigest::Of(w)).value_or("(none)"),
            "object a/b, transform");
  t.store().SetInt("active", 2);
  // Moved back to where it stood in `before`, so that the stored value is the only difference left
  // to name.
  b->transform().SetLocalPosition({0, 0, 0});
  EXPECT_EQ(FirstDifference(before, StateDigest::Of(w)).value_or("(none)"), "store value active");
}

TEST(StateDigestTest, ManyEquallyNamedSiblingsAreNumberedInTheirOrder) {
  // Past a dozen or so siblings the numbering takes another way; both must agree.
  for (int count : {5, 40}) {
    TestWorld t;
    GameObject* foot = t.world().CreateGameObject("Foot");
    std::vector<Probe*> dirt;
    for (int i = 0; i < count; ++i) {
      // A "Spot" before each "Dirt" makes the number among equals differ from the place among all
      // children: Dirt[3] is the child at index 7. The two rounds give the parent 10 and 80
      // children.
      t.world().CreateGameObject("Spot", foot);
      dirt.push_back(t.world().CreateGameObject("Dirt", foot)->AddComponent<Probe>());
    }
    const StateDigest before = StateDigest::Of(t.world());
    // Index 3 exists in both rounds, so the same text is expected whichever way the siblings were
    // numbered.
    dirt[3]->counter = 1;
    EXPECT_EQ(FirstDifference(before, StateDigest::Of(t.world())).value_or("(none)"),
              "object Foot/Dirt[3], field Probe.counter")
        << count << " pairs";
  }
}

}  // namespace
}  // namespace heelwell::engine
