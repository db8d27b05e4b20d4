// The screw procedure: screws dragged into the open holes of the rod, then the screwdriver tray.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/physics2d/collider2d.hpp"
#include "game/procedures/screw_driver_manager.hpp"
#include "game/procedures/screw_script.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Tests of the screw content and template on the plain procedure world.
using ScrewsPlay = ProcedureWorld;

// How the test scene differs from sound content.
struct ScrewScene {
  // Each index counts holes from 0, and the default -1 matches no hole in Json(), so a default
  // scene carries no flaw. A test sets one field to spoil one hole: holeWithTwoChildren = 1
  // affects the object named Hole2.
  int holeWithTwoChildren = -1;
  int holeWithoutCollider = -1;
  int holeWithScrewShown = -1;
  int holeTaggedDirt = -1;
  // Affects the first screw only; the other two keep their reference to the rod.
  bool screwWithoutManager = false;

  // A rod with three holes at y 1.2, 0.4 and -0.4, a tray of three screws at the bottom (the
  // first two with a placing sound), the screwdriver tray, and a loose screw (inactive) whose
  // contact point is always on (its Dragger has no trigger collider to switch).
  std::string Json() const {
    std::string holes;
    for (int k = 0; k < 3; ++k) {
      // Every hole takes a block of four ids: 20, 24 and 28 for the holes, and the next three for
      // the children. The rod's rodScrews list below spells out 20, 24 and 28, so a change to this
      // formula has to be made there too.
      const int id = 20 + 4 * k;
      // Child order matters: Seated is child 0, Socket child 1 and Marker child 2, and Filled()
      // reads children 0 and 2 by index.
      std::string children = engine::Str(R"({"id": )", id + 1, R"(, "name": "Seated", "active": )",
                                         k == holeWithScrewShown ? "true" : "false", R"(},
          {"id": )",
                                         id + 2, R"(, "name": "Socket"})");
      // Leaving out the marker is what brings the spoiled hole down to two children.
      if (k != holeWithTwoChildren)
        children += engine::Str(R"(, {"id": )", id + 3, R"(, "name": "Marker"})");
      holes += engine::Str(
          k ? ",\n" : "", R"({"id": )", id, R"(, "name": "Hole)", k + 1, R"(", "tag": ")",
          k == holeTaggedDirt ? "Dirt" : "Hole", R"(", "position": [0, )",
          1.2f - 0.8f * static_cast<float>(k), R"(], "components": [)",
          k == holeWithoutCollider ? ""
                                   : R"({"type": "BoxCollider2D", "fields": {"size": [0.4, 0.4]}})",
          R"(], "children": [)", children, "]}");
    }
    std::string screws;
    for (int k = 0; k < 3; ++k) {
      // Screws step by three ids (40, 43, 46) and the tip takes the next one, so Screw2 is 43 and
      // its Dragger refers to tip 44. The ids have to stay clear of the rod's 10 to 31, the trays'
      // 32 and 33, and the loose screw's 50 and 51.
      const int id = 40 + 3 * k;
      const std::string manager = screwWithoutManager && k == 0 ? "null" : R"({"ref": 10})";
      screws += engine::Str(
          k ? ",\n" : "", R"({"id": )", id, R"(, "name": "Screw)", k + 1, R"(", "position": [)",
          -1.5f + 1.5f * static_cast<float>(k), R"(, 0], "components": [
          {"type": "BoxCollider2D", "fields": {"size": [0.6, 1]}},
          {"type": "Dragger", "fields": {"triggerCollider": {"ref": )",
          id + 1, R"(}, "localScaleOnDrag": 1}},
          {"type": "ScrewScript", "fields": {"screwDriverManager": )",
          manager, "}}",
          k < 2 ? R"(, {"type": "SoundScript", "fields": {"selectClip": "metalSound"}})" : "",
          R"(], "children": [{"id": )", id + 1,
          R"(, "name": "Tip", "position": [0, -0.4], "components": [
          {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.1, "isTrigger": true}},
          {"type": "TriggerScript", "fields": {"triggerTag": "Hole"}}]}]})");
    }
    return R"({"objects": [
      {"id": 10, "name": "Rod", "components": [
         {"type": "ScrewDriverManager", "fields": {"rodScrews": [{"ref": 20}, {"ref": 24}, {"ref": 28}],
            "screwsTray": {"ref": 32}, "screwDriverTray": {"ref": 33}}}],
       "children": [)" +
           holes + R"(]},
      {"id": 32, "name": "ScrewsTray", "position": [0, -3.5], "children": [)" +
           screws + R"(]},
      {"id": 33, "name": "ScrewDriverTray", "active": false},
      {"id": 50, "name": "Loose", "active": false, "components": [
         {"type": "BoxCollider2D", "fields": {"size": [0.6, 1]}},
         {"type": "Dragger", "fields": {"triggerCollider": null}},
         {"type": "ScrewScript", "fields": {"screwDriverManager": {"ref": 10}}}],
       "children": [{"id": 51, "name": "LooseTip", "position": [0, -0.4], "components": [
         {"type": "CircleCollider2D", "fields": {"radius": 0.1, "isTrigger": true}},
         {"type": "TriggerScript", "fields": {"triggerTag": "Hole"}}]}]}]})";
  }
};

class ScrewsTest : public ProcedureWorld {
 protected:
  // The base set-up has to run first, because it starts the level these objects are loaded into.
  // The scene is loaded without a parent, so the rod and the trays are roots and not children of
  // the test's task object.
  void SetUp() override {
    ProcedureWorld::SetUp();
    named = Load(ScrewScene{}.Json(), nullptr);
    rod = named["Rod"]->GetComponent<ScrewDriverManager>();
    for (int k = 0; k < 3; ++k) {
      holes[static_cast<size_t>(k)] = named[engine::Str("Hole", k + 1)];
      screws[static_cast<size_t>(k)] = named[engine::Str("Screw", k + 1)];
    }
  }
  // All three tips share the name "Tip", and the name map keeps only the first object of a name,
  // so a tip has to be looked up through its own screw.
  static GameObject* TipOf(const GameObject* screw) { return screw->FindChild("Tip"); }
  // Grabs screw s, brings it onto hole h and holds it there for the contact frame.
  void Place(size_t s, size_t h) { Touch(screws[s], TipOf(screws[s]), holes[h]); }
  // Both halves are needed: a state with both trays shown, or both hidden, does not count as
  // swapped.
  bool Swapped() { return !Shown(named["ScrewsTray"]) && Shown(named["ScrewDriverTray"]); }
  // A filled hole shows the seated screw (child 0) and hides the marker (child 2). The objects'
  // own flags are read, so the result does not depend on whether the rod is shown.
  static bool Filled(const GameObject* hole) {
    return hole->Child(0)->activeSelf() && !hole->Child(2)->activeSelf();
  }

  // Raw pointers into the running world; a placed screw is switched off but stays readable, which
  // the tests use to check it afterwards.
  Named named;
  ScrewDriverManager* rod = nullptr;
  std::array<GameObject*, 3> holes{};
  std::array<GameObject*, 3> screws{};
};

TEST_F(ScrewsTest, AScrewOnAnOpenHoleShowsInPlaceAndDisappearsWithItsSound) {
  Place(0, 1);
  EXPECT_TRUE(Filled(holes[1]));
  EXPECT_FALSE(rod->IsOpen(holes[1]));
  // rodScrews holds the holes that are still open, so the first placing takes it from three to
  // two.
  EXPECT_EQ(rod->rodScrews.size(), 2u);
  EXPECT_FALSE(screws[0]->activeSelf());
  EXPECT_FALSE(screws[0]->GetComponent<engine::BoxCollider2D>()->enabled());
  EXPECT_EQ(Heard("metalSound"), 1);
  EXPECT_FALSE(Swapped());
  Release();
  Place(2, 0);  // the third screw has no sound of its own
  EXPECT_TRUE(Filled(holes[0]));
  EXPECT_EQ(Heard("metalSound"), 1) << "a screw without a SoundScript is placed silently";
}

TEST_F(ScrewsTest, AFilledHoleDoesNothingAndTheScrewReturnsOnRelease) {
  Place(0, 1);
  Release();
  // Taken before the grab, since the screw's position changes as soon as it is dragged.
  const engine::Vec3 rest = screws[1]->transform().localPosition();
  Place(1, 1);
  // Five more contact frames on top of the one in Place(), so a late or repeated reaction to the
  // filled hole would show up too.
  Step(5);
  EXPECT_TRUE(screws[1]->activeSelf());
  EXPECT_TRUE(Held(screws[1])) << "the screw stays in the player's hand";
  EXPECT_EQ(rod->rodScrews.size(), 2u);
  EXPECT_EQ(Heard("metalSound"), 1);
  Release();
  Step();
  EXPECT_EQ(screws[1]->transform().localPosition(), rest) << "back in the tray";
  Place(1, 2);  // and still good for an open hole
  EXPECT_TRUE(Filled(holes[2]));
}

// Which screw goes into which hole, in placing order.
using Order = std::array<std::pair<size_t, size_t>, 3>;

// Runs the ScrewsTest scene once per order; each pair is a screw index and a hole index, both from
// 0.
class ScrewOrderTest : public ScrewsTest, public ::testing::WithParamInterface<Order> {};

TEST_P(ScrewOrderTest, TheTraysSwapAtTheThirdScrew) {
  const Order order = GetParam();
  for (size_t i = 0; i < order.size(); ++i) {
    // Checked ahead of every placing, so a swap after the first or second screw fails here, and
    // the check after the loop covers the third.
    EXPECT_FALSE(Swapped()) << "before screw " << i + 1;
    Place(order[i].first, order[i].second);
    Release();
  }
  EXPECT_TRUE(Swapped());
  EXPECT_TRUE(rod->rodScrews.empty());
  for (GameObject* hole : holes) EXPECT_TRUE(Filled(hole));
}

// Each order uses every screw and every hole once, which the final checks rely on. The second one,
// for example, puts Screw3 into Hole1, Screw1 into Hole3 and Screw2 into Hole2.
INSTANTIATE_TEST_SUITE_P(PlacingOrders, ScrewOrderTest,
                         ::testing::Values(Order{{{0, 0}, {1, 1}, {2, 2}}},
                                           Order{{{2, 0}, {0, 2}, {1, 1}}},
                                           Order{{{1, 2}, {2, 1}, {0, 0}}},
                                           Order{{{0, 1}, {1, 0}, {2, 2}}}));

TEST_F(ScrewsTest, TwoScrewsOnOneHoleInOneFrameFillItOnce) {
  Grab(screws[0]);
  // Moving the tool makes no contact yet, so the held screw and the loose one both first touch the
  // hole in the Step() below.
  Bring(TipOf(screws[0]), holes[0]);
  // The loose screw arrives on the same hole for the same frame.
  GameObject* loose = named["Loose"];
  // The loose screw rests at the origin with its tip at y -0.4 and the hole is at y 1.2, so the
  // offset is (0, 1.6). It can serve directly as the new position only because the screw starts at
  // the origin and has no parent.
  const engine::Vec2 offset = At(holes[0]) - At(named["LooseTip"]);
  loose->transform().SetLocalPosition({offset.x, offset.y, 0});
  // Switched on only after the move, so that its always-on tip is never live anywhere but on the
  // hole.
  loose->SetActive(true);
  Step();
  EXPECT_FALSE(screws[0]->activeSelf()) << "the first fills it";
  EXPECT_TRUE(loose->activeSelf()) << "the second finds it no longer listed";
  EXPECT_TRUE(loose->GetComponent<engine::BoxCollider2D>()->enabled());
  EXPECT_EQ(rod->rodScrews.size(), 2u);
  EXPECT_TRUE(Filled(holes[0]));
  // The loose tip stays on the filled hole for these frames, and the list must not shrink again.
  Step(3);
  EXPECT_EQ(rod->rodScrews.size(), 2u);
  EXPECT_FALSE(Swapped());
}

TEST_F(ScrewsTest, ReportingAHoleThatIsNotOpenDoesNotSwapAgain) {
  for (size_t k = 0; k < 3; ++k) {
    Place(k, k);
    Release();
  }
  ASSERT_TRUE(Swapped());
  named["ScrewDriverTray"]->SetActive(false);  // say the screwdriver's work has begun elsewhere
  // Called directly with a hole that has already left the list. The tray hidden above acts as the
  // tell-tale: a second swap would show it again.
  rod->ScewReached(holes[1]);
  EXPECT_FALSE(named["ScrewDriverTray"]->activeSelf())
      << "the trays swap once, when the list empties";
}

// ---- content checks ----

struct ScrewFlawCase {
  // One flaw and the finding it must give: the object's path, the component that complains, and a
  // part of the message.
  const char* name;
  ScrewScene scene;
  const char* object;
  const char* component;
  const char* finding;
};

class ScrewsContentTest : public ProcedureWorld,
                          public ::testing::WithParamInterface<ScrewFlawCase> {};

TEST_P(ScrewsContentTest, NamesTheObjectTheComponentAndWhatIsMissing) {
  const ScrewFlawCase& c = GetParam();
  const std::vector<std::string> errors = ErrorsOf(c.scene.Json());
  ASSERT_FALSE(errors.empty());
  // ErrorsOf() gives "path: message" and the message opens with the component, so a line has to
  // start with, say, "Rod: ScrewDriverManager: ". The finding may stand anywhere in that line, and
  // other errors beside it are allowed.
  const std::string expected = std::string(c.object) + ": " + c.component + ": ";
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
    return e.rfind(expected, 0) == 0 && e.find(c.finding) != std::string::npos;
  })) << ::testing::PrintToString(errors);
}

// The scene fields count from 0 while object names count from 1, so .holeWithoutCollider = 2 is
// reported for Hole3. The tag mismatch is expected on a screw and not on the rod, because it is
// the screw that looks for the tag.
const ScrewFlawCase kScrewFlaws[] = {
    {"HoleWithTwoChildren",
     {.holeWithTwoChildren = 1},
     "Rod",
     "ScrewDriverManager",
     "missing children of hole 'Rod/Hole2': it has 2, it needs three"},
    {"HoleWithoutCollider",
     {.holeWithoutCollider = 2},
     "Rod",
     "ScrewDriverManager",
     "missing a 2D collider on hole 'Rod/Hole3'"},
    {"ScrewShownFromTheStart",
     {.holeWithScrewShown = 0},
     "Rod",
     "ScrewDriverManager",
     "the screw in place (child 0) of hole 'Rod/Hole1' is authored active"},
    {"HoleTaggedOtherwise",
     {.holeTaggedDirt = 1},
     "ScrewsTray/Screw2",
     "ScrewScript",
     "hole 'Rod/Hole2' is tagged 'Dirt', the screw looks for 'Hole'"},
    {"ScrewWithoutManager",
     {.screwWithoutManager = true},
     "ScrewsTray/Screw1",
     "ScrewScript",
     "missing screwDriverManager"},
};

INSTANTIATE_TEST_SUITE_P(Flaws, ScrewsContentTest, ::testing::ValuesIn(kScrewFlaws),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the flaw cases: with no field set the scene gives no errors, so what those
// cases find comes from the one field they change.
TEST_F(ScrewsPlay, SoundScrewContentHasNoFindings) {
  EXPECT_TRUE(ErrorsOf(ScrewScene{}.Json()).empty());
}

// ---- the game's template ----

// Three screws into the rod in the order a player might choose, the screwdriver tray comes in,
// and the screwdriver tightens each screw: the task is reported and the level completes.
TEST_F(ScrewsPlay, ScrewsTemplatePlaysToCompletionThroughThePointer) {
  // The template becomes the level's only task, which is why a single report at the end completes
  // the level.
  Named t = HandOut("templates/procedures/screws.json");
  const std::pair<const char*, const char*> order[] = {
      {"Screw2", "Hole3"}, {"Screw1", "Hole1"}, {"Screw3", "Hole2"}};
  for (const auto& [screw, hole] : order) {
    ASSERT_TRUE(Shown(t[screw]));
    Touch(t[screw], t[screw]->FindChild("Tip"), t[hole]);
    EXPECT_FALSE(Shown(t[screw])) << screw;
    Release();
  }
  EXPECT_EQ(Heard("metalSound"), 3);
  EXPECT_FALSE(Shown(t["ScrewsTray"]));
  ASSERT_TRUE(Shown(t["ScrewDriverTray"]));
  StepSeconds(0.5f);  // the tray slides in

  GameObject* driver = t["Screwdriver"];
  for (const char* hole : {"Hole1", "Hole2", "Hole3"}) {
    // The screwdriver's target is the seated screw, child 0 of the hole, which became visible when
    // the hole was filled.
    GameObject* seated = t[hole]->Child(0);
    ASSERT_TRUE(Shown(seated));
    Touch(driver, t["DriverTip"], seated);
    // Checked before Release(), so it is the contact that ends the hold and not the lifted finger.
    EXPECT_FALSE(Held(driver)) << "the screwdriver drops back while the screw turns";
    Release();
    // Gives the screw time to finish turning before the screwdriver is grabbed for the next one.
    StepSeconds(1.1f);
  }
  EXPECT_GE(Heard("drill"), 3);
  EXPECT_EQ(log.Count("Task Completed"), 1);
  EXPECT_TRUE(LevelDone());
  EXPECT_TRUE(Shown(t["Rod"])) << "the mended bone stays on the foot";
}

}  // namespace
}  // namespace heelwell::game::testing
