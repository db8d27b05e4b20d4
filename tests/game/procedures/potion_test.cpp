// The liquid mixing mini-game: a seeded random recipe brewed from the shelf into the bottle.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/animator.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/util/random.hpp"
#include "game/procedures/bottle_item_script.hpp"
#include "game/procedures/liquid_making_manager.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::Color;
using engine::GameObject;

// Tests of the potion content and template on the plain procedure world.
using PotionPlay = ProcedureWorld;

// The position in this list is the shelf index: the scene writes it out as itemColors, and the
// tests look up the goal colour of item k as kColors[k].
const char* const kColors[] = {"#E5484D", "#5DBB63", "#3F8EE6", "#FFC230", "#9B6BE0", "#FF8A2A"};

// The defaults describe a scene that passes the content check; a test overrides just the fields it
// is about. Json() builds the text anew from the fields on each call.
struct PotionScene {
  // JSON text that is pasted in unchanged. An empty list leaves the whole recipe to the random
  // draw, and a shorter one than three entries is topped up.
  std::string sequence = "[]";
  bool nextTool = false;
  float speed = 2;
  // Shortens just the list of references; the six marker objects of the circle are still made.
  int circleTwoMarkers = 6;
  // The default of -1 matches no k from 0 to 5, so each item then keeps its own index.
  int missingItem = -1;     // no shelf item with this index
  bool noTrigger3 = false;  // the bottle cannot play the adding of item 3
  // Takes precedence over nextTool and names Item3, which is a child of the shelf.
  bool nextInsideShelf = false;

  // "Potion" holds the manager, the bottle (tag "Bottle" at (0, 1), white water), the recipe
  // markers, ticks and glows; "Shelf" holds the six items at y -3.5 and is the object handed to
  // the sequencer or destroyed; "Dropper" is the next tool with the pictures that take the colour.
  // NOLINTNEXTLINE(readability-function-size): the scene's text, read best in one piece
  std::string Json() const {
    // Writes references to consecutive ids: refs(140, 3) gives those to 140, 141 and 142,
    // separated by commas but without the brackets.
    auto refs = [](int first, int count) {
      std::string out;
      for (int i = 0; i < count; ++i)
        out += engine::Str(i ? ", " : "", R"({"ref": )", first + i, "}");
      return out;
    };
    // states starts with Idle, so each added state can lead with a comma. transitions starts empty
    // and may skip an entry, so its comma depends on the text so far and not on k.
    std::string states = R"({"name": "Idle"})", transitions, colors, markers, items;
    for (int k = 0; k < 6; ++k) {
      states += engine::Str(R"(, {"name": "Add)", k, R"(", "length": 0.5})");
      if (!(noTrigger3 && k == 3))
        transitions += engine::Str(transitions.empty() ? "" : ", ", R"({"from": "Any", "to": "Add)",
                                   k, R"(", "trigger": ")", k, R"("})");
      colors += engine::Str(k ? ", " : "", "\"", kColors[k], "\"");
    }
    // The id holds both circle and item: c = 1 and k = 3 give id 113, named Marker2_3. Each entry
    // leads with a comma because the text is appended after the last glow in the list of children.
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 6; ++k)
        markers += engine::Str(R"(, {"id": )", 100 + 10 * c + k, R"(, "name": "Marker)", c + 1, "_",
                               k, R"(", "active": false})");
    for (int k = 0; k < 6; ++k) {
      // The item without its own index borrows the next one, so the shelf keeps six entries. With
      // missingItem 3, Item3 carries index 4: 4 occurs twice and 3 not at all. The remainder turns
      // 5 + 1 into 0.
      const int index = k == missingItem ? (k + 1) % 6 : k;
      // The items stand 0.88 apart from x = -2.2 to 2.2 and are 0.8 wide, so their colliders do
      // not overlap and a press at an item's centre meets that item alone. The contact circle of
      // item k is the child with id 30 + k.
      items += engine::Str(k ? ",\n" : "", R"({"id": )", 20 + k, R"(, "name": "Item)", k,
                           R"(", "position": [)", -2.2f + 0.88f * static_cast<float>(k),
                           R"(, -3.5], "components": [
          {"type": "BoxCollider2D", "fields": {"size": [0.8, 1]}},
          {"type": "Dragger", "fields": {"triggerCollider": {"ref": )",
                           30 + k, R"(}, "localScaleOnDrag": 1}},
          {"type": "BottleItemScript", "fields": {"itemIndex": )",
                           index, R"(, "liquidMakingManager": {"ref": 1}}}],
        "children": [{"id": )",
                           30 + k, R"(, "name": "Sense)", k, R"(", "components": [
          {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.2, "isTrigger": true}},
          {"type": "TriggerScript", "fields": {"triggerTag": "Bottle"}}]}]})");
    }
    // null makes the manager report the task at the end; a reference makes it show that object
    // instead.
    const std::string next = nextInsideShelf ? R"({"ref": 23})"
                             : nextTool      ? R"({"ref": 60})"
                                             : "null";
    // The id ranges must stay apart, since references go by id: items 20 to 25, their contact
    // circles 30 to 35, the dropper and its parts 60 to 64, markers 100 to 125, ticks 140 to 142
    // and glows 150 to 155.
    return R"({"objects": [
      {"id": 1, "name": "Potion", "components": [{"type": "LiquidMakingManager", "fields": {
         "bottoleAnimator": {"ref": 10}, "sequence": )" +
           sequence + R"(,
         "shelfItems": [)" +
           refs(20, 6) + R"(],
         "circleOneItems": [)" +
           refs(100, 6) + R"(],
         "circleTwoItems": [)" +
           refs(110, circleTwoMarkers) + R"(],
         "circleThreeItems": [)" +
           refs(120, 6) + R"(],
         "itemColors": [)" +
           colors + R"(],
         "bottleWater": {"ref": 11}, "bottleCap": {"ref": 12}, "changingColorSpeed": )" +
           engine::Str(speed) + R"(,
         "objectToDestroyOnCompletion": {"ref": 2},
         "nextBottleLiquid": {"ref": 61}, "dropParticle": {"ref": 64}, "dropSquire": {"ref": 62},
         "animatorDropSquire": {"ref": 63}, "enableNextTool": )" +
           next + R"(,
         "objectiveCompleteIndicators": [)" +
           refs(140, 3) + R"(],
         "shelfItemGlow": [)" +
           refs(150, 6) + R"(]}}],
       "children": [
         {"id": 10, "name": "Bottle", "tag": "Bottle", "position": [0, 1], "components": [
            {"type": "BoxCollider2D", "fields": {"size": [1, 1.5]}},
            {"type": "Animator", "fields": {"states": [)" +
           states + R"(], "transitions": [)" + transitions + R"(]}}],
          "children": [
            {"id": 11, "name": "Water", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, 1]}}]},
            {"id": 12, "name": "Cap", "active": false}]},
         {"id": 140, "name": "Tick0", "active": false}, {"id": 141, "name": "Tick1", "active": false},
         {"id": 142, "name": "Tick2", "active": false},
         {"id": 150, "name": "Glow0", "active": false}, {"id": 151, "name": "Glow1", "active": false},
         {"id": 152, "name": "Glow2", "active": false}, {"id": 153, "name": "Glow3", "active": false},
         {"id": 154, "name": "Glow4", "active": false}, {"id": 155, "name": "Glow5", "active": false})" +
           markers + R"(]},
      {"id": 2, "name": "Shelf", "children": [)" +
           items + R"(]},
      {"id": 60, "name": "Dropper", "active": false, "children": [
         {"id": 61, "name": "DropperLiquid", "components": [{"type": "SpriteRenderer"}]},
         {"id": 62, "name": "TipDrop", "components": [{"type": "SpriteRenderer"}]},
         {"id": 63, "name": "FallingDrop", "components": [{"type": "SpriteRenderer"}]},
         {"id": 64, "name": "Drops", "components": [{"type": "ParticleEffect", "fields": {"playOnEnable": false}}]}]}]})";
  }
};

// Expects a '#' and six hex digits and does not check for them. Channel i starts at character 1 +
// 2 * i, so in "#E5484D" red is E5 = 229, which gives 229 / 255 = 0.898. Alpha is set to 1.
Color ColorOf(const char* hex) {
  auto channel = [&](int i) {
    return static_cast<float>(std::stoi(std::string(hex + 1 + 2 * i, 2), nullptr, 16)) / 255.0f;
  };
  return {channel(0), channel(1), channel(2), 1};
}

// The squared distance over all four channels, with no root taken. Limits compared with it are
// squares too: 1e-10 stands for a distance of 1e-5.
float Distance2(Color a, Color b) {
  const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
  return r * r + g * g + bl * bl + al * al;
}

class PotionTest : public ProcedureWorld {
 protected:
  // Makes the scene; the mini-game draws its recipe in the next frame, from `seed`.
  void Make(const PotionScene& scene, uint64_t seed = 7) {
    // The manager, the water and the bottle sit under Potion, outside the shelf, so the pointers
    // taken here outlive the shelf's destruction at the end of a brew.
    named = Load(scene.Json(), nullptr);
    potion = named["Potion"]->GetComponent<LiquidMakingManager>();
    water = named["Water"]->GetComponent<engine::SpriteRenderer>();
    bottle = named["Bottle"]->GetComponent<engine::Animator>();
    // Has to stand between loading and the first frame: seeded after Step(), the recipe would
    // already have been drawn from another state of the source.
    world().random().Seed(seed);
    Step();
  }
  GameObject* Item(int k) { return named[engine::Str("Item", k)]; }
  // Drags item k over the bottle and holds it there for the contact frame.
  void Offer(int k) { Touch(Item(k), named[engine::Str("Sense", k)], named["Bottle"]); }
  // The manager removes an entry once its item is accepted, so the front is the item it expects
  // now; -1 means that the recipe is used up.
  int Next() const { return potion->sequence.empty() ? -1 : potion->sequence.front(); }
  // Which of a set of objects are active, as their names.
  std::vector<std::string> ActiveOf(const std::string& prefix, int count) {
    // Looks at each object's own flag and not at its parents. The names come out in index order,
    // so a test can compare the whole list and also catch an object that is active by mistake.
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k)
      if (GameObject* go = named[prefix + std::to_string(k)]; go && go->activeSelf())
        out.push_back(go->name());
    return out;
  }
  // Plays one accepted step: the expected item into the bottle, then the 3 s until the shelf
  // unlocks.
  void AddExpected() {
    // Read before the offer, because accepting the item takes it off the front of the recipe.
    const int k = Next();
    Offer(k);
    Release();
    // A little over the three seconds of the lock, so the next item can be grabbed as soon as this
    // returns.
    StepSeconds(3.1f);
  }
  // Tries a real grab and lets go at once. The pointer must be up beforehand, and the result is
  // read before the release, which would end the hold. The item never gets near the bottle, so the
  // recipe is not touched.
  bool Pickable(int k) {
    Grab(Item(k));
    const bool held = Held(Item(k));
    Release();
    return held;
  }

  Named named;
  LiquidMakingManager* potion = nullptr;
  engine::SpriteRenderer* water = nullptr;
  engine::Animator* bottle = nullptr;
};

// The recipe a seed gives: the first three distinct draws of 0 to 5, and one more draw.
std::vector<int32_t> RecipeOf(uint64_t seed, std::vector<int32_t> authored, engine::Random* after) {
  // A second source with the same seed, which replays the draws the manager is expected to make
  // without touching the world's own source.
  engine::Random r(seed);
  for (;;) {
    // The draw comes before the size check, so a full recipe still uses up one number. If the
    // source gave 2, 2, 5, 1, 3, the recipe would be 2, 5, 1: the second 2 is skipped as a repeat,
    // and the 3 is drawn and dropped. With the two lines swapped, the source handed back would be
    // one draw behind.
    const int drawn = r.Range(0, 6);
    if (authored.size() >= 3) break;
    if (std::find(authored.begin(), authored.end(), drawn) == authored.end())
      authored.push_back(drawn);
  }
  *after = r;
  // Authored entries keep their places at the front, and drawn ones follow in the order of
  // drawing.
  return authored;
}

TEST_F(PotionTest, TheRecipeIsThreeDistinctItemsFromTheSeededRandomSource) {
  Make({});
  std::set<std::vector<int32_t>> recipes;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    // The markers of the previous recipe are still active, and the checks below expect exactly one
    // per circle.
    for (const char* circle : {"Marker1_", "Marker2_", "Marker3_"})
      for (int k = 0; k < 6; ++k) named[circle + std::to_string(k)]->SetActive(false);
    // Generating tops up what is there, so without this the three entries of the last round would
    // stay and the new seed would have no effect on them.
    potion->sequence.clear();
    world().random().Seed(seed);
    potion->GenerateRandomSequence();
    const std::vector<int32_t> s = potion->sequence;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(std::set<int32_t>(s.begin(), s.end()).size(), 3u) << "seed " << seed;
    for (int32_t v : s) EXPECT_TRUE(v >= 0 && v < 6);
    engine::Random after;
    EXPECT_EQ(s, RecipeOf(seed, {}, &after)) << "the same seed brews the same recipe";
    // Equal next numbers show that both sources stand at the same point, so the manager made as
    // many draws as the replay, repeats included.
    EXPECT_EQ(world().random().NextU64(), after.NextU64()) << "one unused number is drawn last";
    EXPECT_EQ(ActiveOf("Marker1_", 6), std::vector<std::string>{engine::Str("Marker1_", s[0])});
    EXPECT_EQ(ActiveOf("Marker2_", 6), std::vector<std::string>{engine::Str("Marker2_", s[1])});
    EXPECT_EQ(ActiveOf("Marker3_", 6), std::vector<std::string>{engine::Str("Marker3_", s[2])});
    recipes.insert(s);
  }
  // Three distinct items out of six in order allow 6 * 5 * 4 = 120 recipes, so 200 seeds can well
  // give more than 50 of them.
  EXPECT_GT(recipes.size(), 50u) << "different seeds give different recipes";
}

TEST_F(PotionTest, AnAuthoredRecipeIsToppedUpAndShownFromItsEntries) {
  // The 4 stays in front and two more items are drawn from seed 11; a drawn 4 would count as a
  // repeat. The glow follows the first entry, hence Glow4.
  Make({.sequence = "[4]"}, 11);
  const std::vector<int32_t> s = potion->sequence;
  engine::Random after;
  EXPECT_EQ(s, RecipeOf(11, {4}, &after));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], 4);
  EXPECT_EQ(std::set<int32_t>(s.begin(), s.end()).size(), 3u);
  EXPECT_EQ(ActiveOf("Marker1_", 6), std::vector<std::string>{"Marker1_4"});
  EXPECT_EQ(ActiveOf("Marker2_", 6), std::vector<std::string>{engine::Str("Marker2_", s[1])});
  EXPECT_EQ(ActiveOf("Marker3_", 6), std::vector<std::string>{engine::Str("Marker3_", s[2])});
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{"Glow4"});
}

TEST_F(PotionTest, AFullAuthoredRecipeStaysAsItIsAndStillDrawsOnce) {
  Make({.sequence = "[5, 0, 3]"}, 3);
  EXPECT_EQ(potion->sequence, (std::vector<int32_t>{5, 0, 3}));
  engine::Random after;
  // Called just for the state it leaves in `after`: the recipe is full already, so this is the
  // single draw that gets dropped.
  RecipeOf(3, {5, 0, 3}, &after);
  EXPECT_EQ(world().random().NextU64(), after.NextU64());
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{"Glow5"});
}

TEST_F(PotionTest, AWrongItemChangesNothing) {
  Make({.sequence = "[2, 4, 1]"});
  const Color before = water->color;
  Offer(5);
  // 130 frames at 60 a second are about 2.2 s. A blend starts one second after an item is
  // accepted, so one set off by mistake would have begun within this time.
  Step(130);  // held over the bottle for more than two seconds
  EXPECT_TRUE(Held(Item(5))) << "the item stays in the player's hand";
  EXPECT_EQ(potion->stepsDone(), 0);
  EXPECT_EQ(ActiveOf("Tick", 3), std::vector<std::string>{});
  EXPECT_EQ(bottle->currentState(), "Idle");
  EXPECT_EQ(water->color, before);
  EXPECT_FALSE(potion->isChangingColor());
  EXPECT_EQ(potion->sequence, (std::vector<int32_t>{2, 4, 1}));
  Release();
  EXPECT_TRUE(Pickable(2)) << "the shelf stays unlocked";
}

TEST_F(PotionTest, TheRightItemLocksTheShelfForThreeSeconds) {
  Make({.sequence = "[2, 4, 1]"});
  // Noted before the item is moved, as the place it must be back at once the bottle has taken it.
  const engine::Vec3 rest = Item(2)->transform().localPosition();
  Offer(2);
  EXPECT_EQ(ActiveOf("Tick", 3), std::vector<std::string>{"Tick0"});
  // The tick and the shortened recipe are already there in the contact frame; the bottle's
  // animation and the drop from the hand are checked one frame later.
  EXPECT_EQ(potion->sequence, (std::vector<int32_t>{4, 1}));
  Step();
  EXPECT_EQ(bottle->currentState(), "Add2") << "the bottle plays the adding of item 2";
  EXPECT_FALSE(Held(Item(2))) << "dropped from the hand";
  EXPECT_EQ(Item(2)->transform().localPosition(), rest);
  // The item has left the hand but the finger is still down; it has to lift before Pickable can
  // press again.
  Release();
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{"Glow2"})
      << "the glow waits for the unlock";
  StepSeconds(2.8f);
  // Both the next item of the recipe and one outside it are refused, so the lock covers the shelf
  // and not just wrong choices.
  EXPECT_FALSE(Pickable(4));
  EXPECT_FALSE(Pickable(0));
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{"Glow2"});
  StepSeconds(0.2f);
  // The glow moves on with the unlock, to the new front of the recipe. Item 0 can be picked up as
  // well from now on, though the bottle would not accept it.
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{"Glow4"});
  EXPECT_TRUE(Pickable(0));
  EXPECT_TRUE(Pickable(4));
}

TEST_F(PotionTest, TheLiquidBlendsTowardsEachItemsColourInTurn) {
  Make({.sequence = "[2, 4, 1]", .speed = 3});
  const Color white = water->color;
  Offer(2);
  Release();
  // Stops just short of the 60 frames of the one-second wait; the four frames after it carry the
  // time past that point.
  Step(57);
  EXPECT_EQ(water->color, white) << "the blend waits one second";
  EXPECT_FALSE(potion->isChangingColor());
  Step(4);
  ASSERT_TRUE(potion->isChangingColor());
  const Color goal = ColorOf(kColors[2]);
  float last = Distance2(water->color, goal);
  // The blend has not just been flagged as running: the colour has already moved closer to the
  // goal.
  EXPECT_LT(last, Distance2(white, goal));
  int frames = 0;
  // The limit of 600 frames ends the loop if the blend never finishes, so the check after it fails
  // instead of the test hanging.
  while (potion->isChangingColor() && frames < 600) {
    Step();
    ++frames;
    // Each frame may bring the colour closer or leave it, but never further away; `last` carries
    // the distance on from one frame to the next.
    EXPECT_LE(Distance2(water->color, goal), last);
    last = Distance2(water->color, goal);
  }
  EXPECT_FALSE(potion->isChangingColor());
  EXPECT_LT(Distance2(water->color, goal), 1e-10f) << "the item's colour is reached";

  // More than one second has passed since item 2 was accepted, so 2.1 s more take the time past
  // the three-second lock and item 4 can be grabbed.
  StepSeconds(2.1f);
  Offer(4);
  Release();
  // Covers the one-second wait and the whole blend at speed 3.
  StepSeconds(6);
  EXPECT_LT(Distance2(water->color, ColorOf(kColors[4])), 1e-10f)
      << "the next item replaces the goal";
}

TEST_F(PotionTest, AfterTheThirdItemTheRecipeIsEmptyAndTheTaskIsReported) {
  Make({.sequence = "[3, 0, 5]"});
  AddExpected();
  EXPECT_EQ(ActiveOf("Tick", 3), std::vector<std::string>{"Tick0"});
  AddExpected();
  EXPECT_EQ(ActiveOf("Tick", 3), (std::vector<std::string>{"Tick0", "Tick1"}));
  EXPECT_EQ(log.Count(LiquidMakingManager::kEmptyRecipeMessage), 0);
  // A handle and not a pointer, since the shelf is destroyed during the test and the handle can
  // still be asked about it afterwards.
  engine::Ref<GameObject> shelf = named["Shelf"];
  // The last item is offered by hand instead of through AddExpected, so the log can be checked on
  // both sides of the three-second mark: nothing after 2.9 s, finished after 3.1 s.
  Offer(5);
  Release();
  StepSeconds(2.9f);
  EXPECT_EQ(log.Count("Finished Potion"), 0);
  StepSeconds(0.2f);
  EXPECT_EQ(ActiveOf("Tick", 3), (std::vector<std::string>{"Tick0", "Tick1", "Tick2"}));
  EXPECT_EQ(log.Count(LiquidMakingManager::kEmptyRecipeMessage), 1);
  EXPECT_EQ(ActiveOf("Glow", 6), std::vector<std::string>{}) << "no glow is left";
  // Comparing the whole list also fixes the order: the potion is finished before the task is
  // reported.
  EXPECT_EQ(Logged({"Finished Potion", "Task Completed"}),
            (std::vector<std::string>{"Finished Potion", "Task Completed"}));
  EXPECT_TRUE(named["Cap"]->activeSelf());
  EXPECT_FALSE(shelf.Get()) << "the sequencer destroyed the reported object";
  EXPECT_TRUE(LevelDone());
  // This scene names no next tool, so the dropper stays hidden although it is part of the scene.
  EXPECT_FALSE(named["Dropper"]->activeSelf());
}

TEST_F(PotionTest, WithANextToolTheFinishedColourIsHandedOn) {
  // At speed 1 the blend, which starts a second after the third item, is still under way when the
  // dropper appears. That makes the test tell the water's current colour from the item's goal
  // colour.
  Make({.sequence = "[1, 2, 0]", .nextTool = true, .speed = 1});
  engine::Ref<GameObject> shelf = named["Shelf"];
  AddExpected();
  AddExpected();
  Offer(0);
  Release();
  while (!named["Dropper"]->activeSelf()) Step();
  // Read right after the frame that showed the dropper; one more step would let the blend move on,
  // and the exact comparisons below would no longer hold.
  const Color finished = water->color;
  EXPECT_GT(Distance2(finished, ColorOf(kColors[0])), 1e-4f) << "handed on while still blending";
  EXPECT_EQ(named["DropperLiquid"]->GetComponent<engine::SpriteRenderer>()->color, finished);
  EXPECT_EQ(named["TipDrop"]->GetComponent<engine::SpriteRenderer>()->color, finished);
  EXPECT_EQ(named["FallingDrop"]->GetComponent<engine::SpriteRenderer>()->color, finished);
  EXPECT_EQ(named["Drops"]->GetComponent<engine::ParticleEffect>()->startColor, finished);
  EXPECT_TRUE(named["Cap"]->activeSelf());
  EXPECT_FALSE(shelf.Get()) << "destroyed here, not reported";
  // The procedure goes on with the dropper, so neither the task nor the level may count as done
  // yet.
  EXPECT_EQ(log.Count("Task Completed"), 0);
  EXPECT_FALSE(LevelDone());
}

// ---- content checks ----

struct PotionFlawCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  PotionScene scene;
  // A part of the expected message, matched anywhere after the prefix that names the object and
  // the component.
  const char* finding;
};

class PotionContentTest : public ProcedureWorld,
                          public ::testing::WithParamInterface<PotionFlawCase> {};

TEST_P(PotionContentTest, NamesTheObjectTheComponentAndWhatIsMissing) {
  const std::vector<std::string> errors = ErrorsOf(GetParam().scene.Json());
  // Exactly one finding: a flaw must be reported and must not set off further messages about the
  // rest of the scene.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // Searching backwards from position 0 can match just at the start, so a result of 0 means that
  // the text begins with this prefix.
  EXPECT_EQ(errors[0].rfind("Potion: LiquidMakingManager: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find(GetParam().finding), std::string::npos) << errors[0];
}

// Each entry changes one field of a scene that passes otherwise, so the single finding can come
// from that change alone. The entry 6 is one past the last shelf index, 5.
const PotionFlawCase kPotionFlaws[] = {
    {"FiveMarkersInACircle",
     {.circleTwoMarkers = 5},
     "missing entries in circleTwoItems: it has 5, it needs 6"},
    {"NoItemForAnIndex", {.missingItem = 3}, "missing a shelf item with itemIndex 3"},
    {"BottleWithoutATrigger",
     {.noTrigger3 = true},
     "missing a transition on the trigger '3' in bottoleAnimator 'Potion/Bottle'"},
    {"RepeatedRecipeItem", {.sequence = "[2, 2]"}, "sequence holds shelf item 2 twice"},
    {"RecipeItemOffTheShelf", {.sequence = "[6]"}, "sequence entry 6 is not a shelf index"},
    {"NextToolDestroyedWithTheShelf",
     {.nextInsideShelf = true},
     "enableNextTool 'Shelf/Item3' lies inside objectToDestroyOnCompletion"},
};

INSTANTIATE_TEST_SUITE_P(Flaws, PotionContentTest, ::testing::ValuesIn(kPotionFlaws),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PotionPlay, SoundPotionContentHasNoFindings) {
  EXPECT_TRUE(ErrorsOf(PotionScene{}.Json()).empty());
  // A recipe of two entries is no flaw, since the third is drawn at the start, and the dropper may
  // be the next tool because it lies outside the shelf.
  EXPECT_TRUE(ErrorsOf(PotionScene{.sequence = "[1, 5]", .nextTool = true}.Json()).empty());
}

// ---- the game's templates ----

class PotionTemplateTest : public ProcedureWorld {
 protected:
  // Brews the potion as a player does: always the glowing item into the bottle.
  void Brew(Named& t) {
    // The recipe is random here, so the glow alone tells which item comes next. It moves when the
    // shelf unlocks, which is why it is looked up anew in each step.
    for (int step = 0; step < 3; ++step) {
      int glowing = -1;
      for (int k = 0; k < 6; ++k)
        if (Shown(t[engine::Str("Glow", k)])) glowing = k;
      // A failed assert leaves only this helper; the calling test carries on with its own checks.
      ASSERT_GE(glowing, 0) << "step " << step;
      GameObject* item = t[engine::Str("Item", glowing)];
      // In the templates the contact point is found by the same name under each item, unlike the
      // numbered names in the scene above.
      Touch(item, item->FindChild("Sense"), t["Bottle"]);
      Release();
      // Longer than the three-second lock. After the last item it also covers the end of the brew.
      StepSeconds(3.2f);
      last = glowing;
    }
  }
  // The item of the latest step, and so after Brew the one whose colour the potion ends on; -1
  // while no step is complete.
  int last = -1;
};

TEST_F(PotionTemplateTest, PotionTemplatePlaysToCompletionThroughThePointer) {
  Named t = HandOut("templates/procedures/potion.json");
  ASSERT_TRUE(Shown(t["MiniGame"]));
  Brew(t);
  EXPECT_EQ(log.Count("Finished Potion"), 1);
  EXPECT_EQ(log.Count("Task Completed"), 1);
  // One sound for each of the three items at least; the lower bound leaves room for repeats.
  EXPECT_GE(Heard("bubbleSound"), 3) << "the bottle's adding animations play their sound";
  EXPECT_TRUE(LevelDone());
}

TEST_F(PotionTemplateTest, PotionWithDropperTemplatePlaysToCompletionThroughThePointer) {
  Named t = HandOut("templates/procedures/potion_dropper.json");
  Brew(t);
  EXPECT_EQ(log.Count("Finished Potion"), 1);
  EXPECT_FALSE(world().FindByName("MiniGame")) << "the brewing table goes";
  GameObject* dropper = t["Dropper"];
  ASSERT_TRUE(Shown(dropper));
  const Color liquid = t["DropperLiquid"]->GetComponent<engine::SpriteRenderer>()->color;
  // Indexed by item like kColors, so the check relies on the template giving its items the same
  // colours in the same order.
  const Color kMixed[] = {ColorOf(kColors[0]), ColorOf(kColors[1]), ColorOf(kColors[2]),
                          ColorOf(kColors[3]), ColorOf(kColors[4]), ColorOf(kColors[5])};
  // A far wider limit than the 1e-10 used for a finished blend, because the colour is handed on
  // three seconds after the last item, when the blend may still have a small way to go.
  EXPECT_LT(Distance2(liquid, kMixed[last]), 1e-3f) << "the dropper holds the potion's colour";
  StepSeconds(0.5f);  // the tray slides in
  // The same dropper treats the rashes one after another, with a release and a pause between them
  // so each touch is a new hold.
  for (const char* rash : {"Rash1", "Rash2", "Rash3"}) {
    Touch(dropper, t["DropperTip"], t[rash]);
    Release();
    StepSeconds(1.3f);
  }
  // One report for the whole task: neither the finished potion nor a single healed rash adds one
  // of its own.
  EXPECT_EQ(log.Count("Task Completed"), 1);
  EXPECT_TRUE(LevelDone());
  for (const char* rash : {"Rash1", "Rash2", "Rash3"})
    EXPECT_LT(t[rash]->GetComponent<engine::SpriteRenderer>()->color.a, 0.01f)
        << rash << " is healed";
}

}  // namespace
}  // namespace heelwell::game::testing
