// The stitching procedure: the needle closes the wound point by point, then hands over.
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/procedures/replace_sprites_tool.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// Tests of the stitching content and template on the plain procedure world.
using StitchingPlay = ProcedureWorld;

constexpr float kStitchTime = 0.5f;
// Passed to Logged to pick these messages out of the log, so other entries do not disturb the
// comparison of their order.
const std::vector<std::string> kMilestones = {"Next Stitch", "Task Completed"};

// How a stitch point of the test scene differs from a sound one.
struct PointFlaw {
  bool noAnimator = false;
  bool animatorOn = false;
  bool noBox = false;
  std::string tag = "StitchPoint";
  bool flipActive = false;  // the first authored inactive, or a later one active
};

// The defaults describe sound content. A test changes one member to get a scene with a single
// flaw, or without a next tool, and leaves the rest as it is.
struct StitchScene {
  bool nextTool = true;
  int pictures = 3;
  // Points without an entry are sound. Keys outside 0 to 2 have no effect, since Json asks for
  // just those three.
  std::map<int, PointFlaw> flaws;  // by point index

  // A wound with three points 0.8 apart at y 1, the needle (contact point 0.5 above its centre)
  // at the bottom, the next tool (inactive) and a scrap that goes when the stitching is done.
  std::string Json() const {
    std::string points;
    for (int k = 0; k < 3; ++k) {
      const auto it = flaws.find(k);
      const PointFlaw f = it == flaws.end() ? PointFlaw{} : it->second;
      // Soundly authored, the first point is active and the others are not; the flag inverts this.
      // With it set, k = 0 becomes inactive and k = 2 becomes active, so one flag covers both
      // flaws.
      const bool active = (k == 0) != f.flipActive;
      std::string comps =
          R"({"type": "SpriteRenderer", "fields": {"sprite": "stitch_point_open"}})";
      if (!f.noBox) comps += R"(, {"type": "BoxCollider2D", "fields": {"size": [0.3, 0.3]}})";
      // The animator is written switched off unless the flaw asks otherwise. The stitch must wait
      // for the needle, and the tests read the enabled state as the sign that it has started.
      if (!f.noAnimator)
        comps += std::string(R"(, {"type": "Animator", "enabled": )") +
                 (f.animatorOn ? "true" : "false") +
                 R"(, "fields": {"states": [{"name": "Stitch", "length": 0.5}]}})";
      // Ids 20 to 22 are the ones listed in stitchesTriggers below, in the same order. The
      // positions are local to the wound: x is -0.8, 0 and 0.8, and y 0 ends up at 1 in the world.
      points += (k ? ",\n" : "") + engine::Str(R"({"id": )", 20 + k, R"(, "name": "Point)", k,
                                               R"(", "tag": ")", f.tag, R"(", "active": )",
                                               active ? "true" : "false", R"(, "position": [)",
                                               -0.8f + 0.8f * static_cast<float>(k),
                                               R"(, 0], "components": [)", comps, "]}");
    }
    std::string pictures_;
    // Names count from 1, so three pictures run from wound_short_stitch_1 to wound_short_stitch_3.
    // Fewer than three leave a point without its picture.
    for (int k = 0; k < pictures; ++k)
      pictures_ += engine::Str(k ? ", " : "", "\"wound_short_stitch_", k + 1, "\"");
    return R"({"objects": [
      {"id": 2, "name": "Wound", "position": [0, 1], "components": [
         {"type": "SpriteRenderer", "fields": {"sprite": "wound_short"}}],
       "children": [)" +
           points + R"(]},
      {"id": 40, "name": "Needle", "position": [0, -3.5], "components": [
         {"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
         {"type": "Dragger", "fields": {"triggerCollider": {"ref": 41}, "localScaleOnDrag": 1}},
         {"type": "ReplaceSpritesTool", "fields": {
            "stitchesTriggers": [{"ref": 20}, {"ref": 21}, {"ref": 22}],
            "spritesToReplace": [)" +
           pictures_ + R"(],
            "spriteRenderer": {"ref": 2}, "animationCompletionTime": 0.5,
            "objectToDisableWhileAnimation": {"ref": 42},
            "objectsToDestroyWhenDone": [{"ref": 60}], "nextTool": )" +
           (nextTool ? R"({"ref": 50})" : "null") + R"(}}],
       "children": [
         {"id": 41, "name": "NeedlePoint", "position": [0, 0.5], "components": [
            {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 0.1, "isTrigger": true}},
            {"type": "TriggerScript", "fields": {"triggerTag": "StitchPoint"}}]},
         {"id": 42, "name": "NeedlePicture", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "needle"}}]}]},
      {"id": 50, "name": "Spray", "active": false},
      {"id": 60, "name": "Scrap"}]})";
  }
};

class StitchingTest : public ProcedureWorld {
 protected:
  // Call it once per test, because the points are appended and a second call would leave the old
  // ones in front. Their order is the stitching order, so points[k] matches the index used in
  // flaws and in the pictures.
  void Make(const StitchScene& scene) {
    named = Load(scene.Json(), nullptr);
    needle = named["Needle"];
    tip = named["NeedlePoint"];
    picture = named["NeedlePicture"];
    tool = needle->GetComponent<ReplaceSpritesTool>();
    wound = named["Wound"]->GetComponent<engine::SpriteRenderer>();
    for (int k = 0; k < 3; ++k) points.push_back(named[engine::Str("Point", k)]);
  }
  // The picture names the wound has shown, one per change, sampled every frame.
  void StepWatching(int frames) {
    for (int i = 0; i < frames; ++i) {
      Step();
      const std::string now = wound->sprite ? wound->sprite->name() : "";
      if (shown.empty() || shown.back() != now) shown.push_back(now);
    }
  }
  static bool Animating(const GameObject* point) {
    return point->GetComponent<engine::Animator>()->enabled();
  }

  Named named;
  GameObject* needle = nullptr;
  GameObject* tip = nullptr;
  GameObject* picture = nullptr;
  ReplaceSpritesTool* tool = nullptr;
  engine::SpriteRenderer* wound = nullptr;
  std::vector<GameObject*> points;
  std::vector<std::string> shown;
};

// Each contact frame must switch on the point's animator, switch off its box and hide the needle's
// picture. The needle is not among the objects destroyed at the end here, so the tool and its
// picture can still be read after the last stitch.
TEST_F(StitchingTest, ThreePointsShowThePicturesInOrderAndLogEachStitch) {
  Make({});
  shown.push_back(wound->sprite->name());
  Grab(needle);
  for (int k = 0; k < 3; ++k) {
    Bring(tip, points[static_cast<size_t>(k)]);
    StepWatching(1);  // the contact frame
    EXPECT_TRUE(Animating(points[static_cast<size_t>(k)])) << "point " << k;
    EXPECT_FALSE(points[static_cast<size_t>(k)]->GetComponent<engine::BoxCollider2D>()->enabled());
    EXPECT_FALSE(picture->activeSelf()) << "the needle's picture hides while the stitch plays";
    // Thirty frames for the stitch and one to spare, so the new picture is in place before the
    // needle moves on.
    StepWatching(static_cast<int>(kStitchTime * 60) + 1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"wound_short", "wound_short_stitch_1",
                                             "wound_short_stitch_2", "wound_short_stitch_3"}));
  // Three stitches give two "Next Stitch" entries, because the last one logs the completion
  // instead.
  EXPECT_EQ(Logged(kMilestones),
            (std::vector<std::string>{"Next Stitch", "Next Stitch", "Task Completed"}));
  EXPECT_EQ(tool->stitchesDone(), 3);
  EXPECT_FALSE(picture->activeSelf()) << "after the last stitch the hidden object stays hidden";
  for (GameObject* p : points) EXPECT_FALSE(p->activeSelf());
  EXPECT_EQ(manager().taskIndex, 0) << "the stitching itself reports nothing";
  EXPECT_FALSE(LevelDone());
}

TEST_F(StitchingTest, TheNextPointIsOfferedOnlyWhenTheStitchHasPlayed) {
  Make({});
  Grab(needle);
  Bring(tip, points[0]);
  Step();
  Bring(tip, points[1]);  // straight on to where the next point will be
  // Stops at 27 frames, just short of the 30 that the stitch needs. Nothing may have advanced yet,
  // neither the count nor the picture nor the next point.
  Step(static_cast<int>(kStitchTime * 60) - 3);
  EXPECT_FALSE(points[1]->activeSelf());
  EXPECT_FALSE(Animating(points[1])) << "touching its place does nothing while the stitch plays";
  EXPECT_EQ(tool->stitchesDone(), 0);
  EXPECT_EQ(wound->sprite->name(), "wound_short");

  // Steps frame by frame and stops in the very frame in which the count rises. A fixed number of
  // frames could run past it, and the needle, already lying on the second point, would have
  // started the next stitch.
  for (int i = 0; i < 5 && tool->stitchesDone() == 0; ++i) Step();
  // ReplaceSprite has run in this frame: the next point is offered, the needle lies on it already.
  ASSERT_EQ(tool->stitchesDone(), 1);
  EXPECT_TRUE(points[1]->activeSelf());
  EXPECT_FALSE(Animating(points[1]));
  EXPECT_TRUE(picture->activeSelf()) << "shown again with the next point";
  EXPECT_EQ(log.Count("Next Stitch"), 1);
  Step();
  EXPECT_TRUE(Animating(points[1])) << "the next frame's contact starts stitch 2";
  EXPECT_FALSE(picture->activeSelf());
  EXPECT_FALSE(points[2]->activeSelf());
}

class StitchingHandOverTest : public StitchingTest, public ::testing::WithParamInterface<bool> {};

// Without a next tool the stitching still counts as completed and logs so, but nothing is
// activated and the scrap stays. Destroying the leftovers is thus tied to the hand-over and not to
// the last stitch alone.
TEST_P(StitchingHandOverTest, TheLastStitchHandsOverOnlyWithANextTool) {
  const bool withNext = GetParam();
  Make({.nextTool = withNext});
  // A handle that turns null when the object is destroyed, which is what the final comparison
  // relies on.
  engine::Ref<GameObject> scrap = named["Scrap"];
  Grab(needle);
  for (int k = 0; k < 3; ++k) {
    Bring(tip, points[static_cast<size_t>(k)]);
    Step(static_cast<int>(kStitchTime * 60) + 2);
    if (k < 2) {
      EXPECT_TRUE(scrap.Get()) << "nothing is destroyed before the last stitch";
    }
  }
  EXPECT_EQ(named["Spray"]->activeSelf(), withNext);
  EXPECT_EQ(scrap.Get() == nullptr, withNext);
  EXPECT_EQ(log.Count("Task Completed"), 1);
  tool->ReplaceSprite();  // an authored callback after the end changes nothing
  Step();
  EXPECT_EQ(log.Count("Task Completed"), 1);
  EXPECT_EQ(tool->stitchesDone(), 3);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNextTool, StitchingHandOverTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NextTool" : "NoNextTool"; });

// ---- content checks ----

struct StitchFlawCase {
  const char* name;
  StitchScene scene;
  // Part of the expected message, not the whole of it; the object and component in front are
  // checked separately.
  const char* finding;
};

class StitchingContentTest : public ProcedureWorld,
                             public ::testing::WithParamInterface<StitchFlawCase> {};

TEST_P(StitchingContentTest, NamesTheObjectTheComponentAndWhatIsMissing) {
  const std::vector<std::string> errors = ErrorsOf(GetParam().scene.Json());
  // One flaw must give exactly one finding, so a check that fails may not set off others. The
  // assertion also stops the test before errors[0] is read from an empty list.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // The finding is filed under the needle's component even if the fault lies on a point, since the
  // component holds the references. The point is then named by its path in the rest of the
  // message.
  EXPECT_NE(errors[0].find("Needle: ReplaceSpritesTool: "), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(GetParam().finding), std::string::npos) << errors[0];
}

// Every entry departs from the sound scene in one respect. The map key is the point's index and
// returns in the message, so key 1 belongs to 'Wound/Point1'. The names also become test names and
// have to stay unique.
const StitchFlawCase kStitchFlaws[] = {
    {"TwoPicturesForThreePoints", {.pictures = 2}, "missing pictures in spritesToReplace: 2 for 3"},
    {"PointWithoutAnimator",
     {.flaws = {{1, {.noAnimator = true}}}},
     "missing an Animator on stitch point 'Wound/Point1'"},
    {"AnimatorAuthoredOn",
     {.flaws = {{2, {.animatorOn = true}}}},
     "Animator of stitch point 'Wound/Point2' is authored switched on"},
    {"PointWithoutBox",
     {.flaws = {{0, {.noBox = true}}}},
     "missing a BoxCollider2D on stitch point 'Wound/Point0'"},
    {"PointWithOtherTag",
     {.flaws = {{1, {.tag = "Dirt"}}}},
     "'Wound/Point1' is tagged 'Dirt', the needle looks for 'StitchPoint'"},
    {"FirstPointInactive",
     {.flaws = {{0, {.flipActive = true}}}},
     "first stitch point 'Wound/Point0' is authored inactive"},
    {"LaterPointActive",
     {.flaws = {{2, {.flipActive = true}}}},
     "stitch point 2 'Wound/Point2' is authored active"},
};

INSTANTIATE_TEST_SUITE_P(Flaws, StitchingContentTest, ::testing::ValuesIn(kStitchFlaws),
                         [](const auto& info) { return std::string(info.param.name); });

// The baseline for the flaw cases: with no findings here, whatever they report comes from the flaw
// and not from the scene itself. It also settles that a null nextTool is valid content.
TEST_F(StitchingPlay, SoundStitchingContentHasNoFindings) {
  EXPECT_TRUE(ErrorsOf(StitchScene{}.Json()).empty());
  EXPECT_TRUE(ErrorsOf(StitchScene{.nextTool = false}.Json()).empty());
}

// ---- the game's template ----

// Three stitches on the short cut, then the closing spray lays its film: the task is reported
// and the level completes.
TEST_F(StitchingPlay, StitchingTemplatePlaysToCompletionThroughThePointer) {
  Named t = HandOut("templates/procedures/stitching.json");
  GameObject* needle = t["Needle"];
  ASSERT_TRUE(Shown(needle)) << "the task's tool is handed out";
  ASSERT_FALSE(Shown(t["ClosingSpray"]));
  Grab(needle);
  // The order matters, as each point is offered after the stitch before it has ended. The 0.8 s on
  // each point has to cover that stitch, or the next check for a shown point fails.
  for (const char* point : {"StitchPoint1", "StitchPoint2", "StitchPoint3"}) {
    ASSERT_TRUE(Shown(t[point])) << point << " is offered";
    Bring(t["NeedlePoint"], t[point]);
    StepSeconds(0.8f);
  }
  EXPECT_EQ(log.Count("Next Stitch"), 2);
  EXPECT_EQ(t["Wound"]->GetComponent<engine::SpriteRenderer>()->sprite->name(),
            "wound_short_stitch_3");
  EXPECT_GE(Heard("stitch"), 3) << "each point's stitch animation plays its sound";
  Release();
  Step();
  // Searched for by name in the world, since the pointer taken at the start must not be used once
  // the needle has been destroyed.
  EXPECT_FALSE(world().FindByName("Needle")) << "the needle goes with the hand-over";
  GameObject* spray = t["ClosingSpray"];
  ASSERT_TRUE(Shown(spray));

  Grab(spray);
  // This second tool is what brings the task's report. Its contact raises the film's alpha to 1,
  // which is checked at the end, and the film and the wound must both still be there after the
  // level is done.
  Bring(t["Nozzle"], t["Film"]);
  StepSeconds(1.5f);
  Release();
  Step();
  EXPECT_EQ(log.Count("Task Completed"), 2) << "the stitching's, then the level controller's";
  EXPECT_TRUE(LevelDone());
  EXPECT_TRUE(Shown(t["Wound"])) << "the stitched wound stays on the foot";
  EXPECT_NEAR(t["Film"]->GetComponent<engine::SpriteRenderer>()->color.a, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace heelwell::game::testing
