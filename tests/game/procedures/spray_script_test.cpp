// The spray procedure in its six behaviours, played with the pointer on a running level.
#include "game/procedures/spray_script.hpp"

#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/anim/tween.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/procedures/dragger.hpp"
#include "procedure_fixture.hpp"

namespace heelwell::game::testing {
namespace {

using engine::GameObject;

// These tests build a task from JSON text, hold the tool's contact point on a target with the
// simulated pointer and count frames at 60 per second. An effect such as a fade, a shrink or a
// countdown advances only during contact, so several tests check the frame before it should finish
// and then the frame on which it does. Make has to run first, since it fills the pointers that the
// tests and the small helpers read. Results are read from the target, the shared slider, the
// sparkle, the sounds and the number of reports.
constexpr float kStep = 1.0f / 60.0f;

// The pieces of JSON that vary between tests. SprayTask pastes them in unparsed, so a misplaced
// comma or brace here breaks the content of the whole task.
struct SprayOptions {
  std::string type = "Fade";
  // The trailing comma is needed because "objectives" follows directly in the same JSON object; an
  // empty string leaves that object valid too.
  std::string fields;  // more SprayScript fields, each followed by a comma
  std::vector<std::string> targets;
  // Written without a leading comma: SprayTask puts one in front when the string is not empty,
  // which makes this a second component after the SprayScript.
  std::string toolSound;  // a SoundScript component on the tool
  std::string toolChildren;
};

// A task whose "Holder" carries the spray tool: the holder is what the spray reports, so the
// targets (siblings of the holder) stay on screen after the report, as a task's foot artwork does.
std::string SprayTask(const SprayOptions& o) {
  // References are numbered by position, so the targets must carry the ids 200, 201, 202 and so on
  // in list order. Two targets give {"ref": 200}, {"ref": 201}.
  std::string objectives;
  for (size_t i = 0; i < o.targets.size(); ++i)
    objectives += (i ? ", " : "") + std::string("{\"ref\": ") + std::to_string(200 + i) + "}";
  ToolSpec tool;
  tool.carrier = "SprayScript";
  tool.procedure = R"({"type": "SprayScript", "fields": {"taskType": ")" + o.type + R"(", )" +
                   o.fields + R"("objectives": [)" + objectives +
                   R"(], "successEffect": {"ref": 300},
        "toolToAnimate": {"ref": 102}, "tutorialArrows": [{"ref": 400}]}})" +
                   (o.toolSound.empty() ? "" : ", " + o.toolSound);
  tool.more = o.toolChildren;
  // The ids 300 and 400 are the ones the tool's fields refer to. The sparkle does not play on
  // enable, so when a test finds it playing, a finished target has started it.
  std::vector<std::string> objects = {
      R"({"id": 90, "name": "Holder", "children": [)" + ToolJson(tool) + "]}",
      R"({"id": 300, "name": "Sparkle", "components": [
                                         {"type": "ParticleEffect", "fields": {"playOnEnable": false}}]})",
      R"({"id": 400, "name": "Arrow", "active": false})"};
  // Added at the top level, beside the holder and not below it, so that they do not go away
  // together with it.
  for (const std::string& t : o.targets) objects.push_back(t);
  return Objects(objects);
}

// A tool part driven by an Animator, with two children, as the animated spray types use it.
const char* kAnimatedPart = R"({"id": 103, "name": "Animated", "components": [
   {"type": "Animator", "fields": {"states": [{"name": "Work", "length": 0.5, "loop": true,
      "curves": [{"path": "First", "property": "ScaleX", "keys": [[0, 0.5], [0.5, 1.5]]}]}]}}],
   "children": [{"id": 104, "name": "First", "active": false}, {"id": 105, "name": "Second"}]})";

// The transition from "Any" lets the trigger work whatever state is current. Tests tell a finished
// target by its state changing from "Idle" to "Dead".
std::string AnimatorTarget(int id, const std::string& name, const std::string& position) {
  return TargetJson(id, name, position, 1, "Target", R"({"type": "Animator", "fields": {
      "states": [{"name": "Idle"}, {"name": "Dead", "length": 0.5}],
      "transitions": [{"from": "Any", "to": "Dead", "trigger": "Death"}]}})");
}

// Holds the objects of one built task for the tests. The pointers stay null until Make has run,
// and the plain ones are not cleared when their object is destroyed; a test that outlives a target
// keeps an engine::Ref to it.
class SprayTest : public ProcedureWorld {
 protected:
  void Make(const SprayOptions& o) {
    objects = Build(SprayTask(o));
    tool = objects["Tool"];
    contactPoint = objects["ContactPoint"];
    holder = objects["Holder"];
    spray = tool->GetComponent<SprayScript>();
    sparkle = objects["Sparkle"]->GetComponent<engine::ParticleEffect>();
    // The slider belongs to the level's manager and not to the task, so other tools can show or
    // hide it as well.
    slider = manager().progressBarImage.Get();
  }
  // Looking up an unknown name inserts and returns null, so a misspelt name shows up as a null
  // pointer where the result is used.
  GameObject* Target(const std::string& name) { return objects[name]; }
  // The object must have a SpriteRenderer, because the component is used without a null check.
  static float Alpha(const GameObject* go) {
    return go->GetComponent<engine::SpriteRenderer>()->color.a;
  }
  bool SliderShown() const { return slider->gameObject().activeSelf(); }

  std::map<std::string, GameObject*> objects;
  GameObject* tool = nullptr;
  GameObject* contactPoint = nullptr;
  engine::Ref<GameObject> holder;  // a handle: a finished spray reports it and it goes
  SprayScript* spray = nullptr;
  engine::ParticleEffect* sparkle = nullptr;
  engine::Slider* slider = nullptr;
};

// ---- Fade ---------------------------------------------------------------------------------------

class FadeSliderTest : public SprayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FadeSliderTest, TargetIsDoneInTheFrameInWhichTwoSecondsOfContactHavePassed) {
  const bool progressbar = GetParam();
  // At 0.5 alpha per second, a full alpha of 1 takes 2 s, which is 120 frames. The second target
  // keeps the task open after the first is done.
  Make({.type = "Fade",
        .fields =
            progressbar ? R"("fadeSpeed": 0.5, "progressbar": true, )" : R"("fadeSpeed": 0.5, )",
        .targets = {TargetJson(200, "Mud1", "[-1, 1]"), TargetJson(201, "Mud2", "[1, 1]")}});
  // A handle is taken because the target is destroyed during the test, after which a plain pointer
  // could not be checked.
  engine::Ref<GameObject> mud1 = Target("Mud1");
  Grab(tool);
  Bring(contactPoint, mud1.Get());
  Step(119);  // 119 frames of contact: 1.983 s
  ASSERT_TRUE(mud1.Get());
  // 119 frames take away 119 * 0.5 / 60 = 0.992, leaving about 0.008: nearly invisible, but not
  // done.
  EXPECT_NEAR(Alpha(mud1.Get()), 1 - 119 * 0.5f * kStep, 1e-4f);
  if (progressbar) {
    EXPECT_TRUE(SliderShown());
    EXPECT_FLOAT_EQ(slider->value, Alpha(mud1.Get()));  // the slider shows the falling alpha
  } else {
    EXPECT_FALSE(SliderShown());
    EXPECT_FLOAT_EQ(slider->value, 0);
    slider->gameObject().SetActive(true);  // shown by another tool: still hidden when done
  }
  EXPECT_FALSE(sparkle->isPlaying());
  // Read now, because the target no longer exists after the next frame and the sparkle is expected
  // at its place.
  const engine::Vec2 where = At(mud1.Get());

  Step();  // the 120th frame: two seconds
  EXPECT_TRUE(Gone(mud1));
  EXPECT_FALSE(SliderShown());
  EXPECT_TRUE(sparkle->isPlaying());
  EXPECT_EQ(At(&sparkle->gameObject()), where);
  EXPECT_EQ(Reports(), 0);  // one target is left
}

// The generator names the two runs after the flag, in place of the default numeric suffixes.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutSlider, FadeSliderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Slider" : "NoSlider"; });

TEST_F(SprayTest, FadeSliderStaysWithTheLastAlphaWhenTheToolLeaves) {
  // 60 frames at 0.5 per second remove half the alpha, so the target is still unfinished on
  // release and the slider has no reason to hide.
  Make({.type = "Fade",
        .fields = R"("fadeSpeed": 0.5, "progressbar": true, )",
        .targets = {TargetJson(200, "Mud1", "[-1, 1]")}});
  Grab(tool);
  Bring(contactPoint, Target("Mud1"));
  Step(60);  // half the alpha
  Release();
  Step(30);
  EXPECT_TRUE(SliderShown());
  EXPECT_NEAR(slider->value, 0.5f, 1e-4f);
  EXPECT_NEAR(Alpha(Target("Mud1")), 0.5f, 1e-4f);
}

TEST_F(SprayTest, FadeOnTheLastTargetReportsAndPlaysTheToolCompleteSound) {
  // At 2 alpha per second the only target is gone after 0.5 s, exactly the 30 frames stepped
  // below.
  Make({.type = "Fade",
        .fields = R"("fadeSpeed": 2, )",
        .targets = {TargetJson(200, "Mud1", "[-1, 1]")}});
  Grab(tool);
  Bring(contactPoint, Target("Mud1"));
  // Taken before the steps so that only sounds started from here on count.
  const size_t mark = SoundMark();
  Step(30);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(Gone(holder));  // the holder went, the task's artwork stays
  EXPECT_TRUE(task->activeInHierarchy());
  EXPECT_TRUE(LevelDone());  // the sequencer took the report
  EXPECT_TRUE(Has(HeardSince(mark), "toolComplete"));
}

// ---- Shrink -------------------------------------------------------------------------------------

TEST_F(SprayTest, ShrinkOnXOnlyPopsWhenXReachesZero) {
  // The target is written out by hand to give it a scale of 0.5. It has no SpriteRenderer, so
  // Alpha must not be called on it. Only x shrinks, by 1 per second, and reaches zero after 30
  // frames while y stays at 0.5.
  Make(
      {.type = "Shrink",
       .fields = R"("scaleSpeed": [1, 0, 0], )",
       .targets = {
           R"({"id": 200, "name": "Blister", "tag": "Target", "position": [0, 1], "scale": [0.5, 0.5, 1],
                       "components": [{"type": "BoxCollider2D", "fields": {"size": [1, 1]}}]})"}});
  engine::Ref<GameObject> blister = Target("Blister");
  Grab(tool);
  Bring(contactPoint, blister.Get());
  const size_t mark = SoundMark();
  Step(29);
  ASSERT_TRUE(blister.Get());
  // 0.5 - 29 / 60 leaves about 0.017 on x, one frame short of the pop.
  EXPECT_NEAR(blister->transform().localScale().x, 0.5f - 29 * kStep, 1e-4f);
  EXPECT_FLOAT_EQ(blister->transform().localScale().y, 0.5f);
  Step();
  EXPECT_TRUE(Gone(blister));
  EXPECT_TRUE(sparkle->isPlaying());
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(Has(HeardSince(mark), "pimplePop"));
}

// ---- The completed flag -------------------------------------------------------------------------

TEST_F(SprayTest, LeavingAFadeTargetStopsTheLoopingToolSound) {
  // Ten frames remove only about 0.08 alpha, so no target is finished and the completed flag is
  // still unset when the tool leaves.
  Make({.type = "Fade",
        .fields = R"("fadeSpeed": 0.5, )",
        .targets = {TargetJson(200, "Mud1", "[-1, 1]")},
        .toolSound =
            R"({"type": "SoundScript", "fields": {"selectClip": "shower", "loop1": true}})"});
  Grab(tool);
  Bring(contactPoint, Target("Mud1"));
  Step(10);
  EXPECT_EQ(Sounding(), std::vector<std::string>{"shower~"});
  BringTo(contactPoint, {0, -1});  // still touching in this frame
  // The move alone does not end the contact; this frame is needed before the loss is noticed and
  // the loop stops.
  Step();
  EXPECT_TRUE(Sounding().empty());
}

TEST_F(SprayTest, AfterAPopLeavingATargetNoLongerStopsTheSounds) {
  // The same departure as in the test before, but after a target has been finished. At 3 per
  // second, 20 frames take 1 off the scale.
  Make({.type = "Shrink",
        .fields = R"("scaleSpeed": [3, 3, 0], )",
        .targets = {TargetJson(200, "Wart1", "[-1, 1]"), TargetJson(201, "Wart2", "[1, 1]")},
        .toolSound =
            R"({"type": "SoundScript", "fields": {"selectClip": "scratch", "loop1": true}})"});
  engine::Ref<GameObject> wart1 = Target("Wart1");
  Grab(tool);
  Bring(contactPoint, wart1.Get());
  Step(20);  // popped at 1/3 s
  EXPECT_TRUE(Gone(wart1));
  Step(2);  // no contact: the pop goes on
  EXPECT_TRUE(Has(Sounding(), "pimplePop"));
  Bring(contactPoint, Target("Wart2"));
  // Five frames take only 0.25 off the scale, so the second wart survives and the task stays
  // unreported.
  Step(5);
  EXPECT_TRUE(Has(Sounding(), "scratch~"));
  BringTo(contactPoint, {0, -1});
  // Ten frames, where the previous test needed one for the stop, so a loop that still sounds is
  // not merely a late stop.
  Step(10);
  EXPECT_TRUE(Has(Sounding(), "scratch~"));  // the flag stays set: the loop goes on
  EXPECT_EQ(Reports(), 0);
}

// ---- PerfumeSpray -------------------------------------------------------------------------------

TEST_F(SprayTest, PerfumeSprayCompletesWithTheFirstTargetAndResumesAfterABreak) {
  // The countdown runs for waitTime / fadeSpeed = 2 s. The test splits it into 90 frames and 30
  // frames with a release between, which passes only if the elapsed part is kept.
  Make({.type = "PerfumeSpray",
        .fields = R"("fadeSpeed": 1, "waitTime": 2, "animator": {"ref": 103}, )",
        .targets = {TargetJson(200, "Spot1", "[-1.5, 1]"), TargetJson(201, "Spot2", "[0, 1.5]"),
                    TargetJson(202, "Spot3", "[1.5, 1]")},
        .toolChildren = kAnimatedPart});
  auto* animator = objects["Animated"]->GetComponent<engine::Animator>();
  GameObject* first = objects["First"];
  GameObject* second = objects["Second"];
  Grab(tool);
  Bring(contactPoint, Target("Spot2"));
  Step(90);  // 1.5 s
  EXPECT_TRUE(animator->enabled());
  Release();
  Step(5);
  // Away from the target the tool's animation freezes in its rest look.
  EXPECT_FALSE(animator->enabled());
  // The "Work" curve moves the x scale of "First" between 0.5 and 1.5, so a scale of 1 on all axes
  // shows that the pose was reset and not just stopped midway.
  EXPECT_EQ(first->transform().localScale(), (engine::Vec3{1, 1, 1}));
  EXPECT_FALSE(second->activeSelf());

  Grab(tool);
  Bring(contactPoint, Target("Spot2"));
  // 90 + 29 = 119 frames of contact in total, one short of the two seconds.
  Step(29);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(spray->objectives.size(), 3u);
  const size_t mark = SoundMark();
  Step();  // 0.5 s more
  EXPECT_EQ(Reports(), 1);
  // The target is switched off and not destroyed, so looking it up by name still works here.
  EXPECT_FALSE(Target("Spot2")->activeSelf());
  EXPECT_TRUE(Target("Spot1")->activeSelf());
  EXPECT_TRUE(Target("Spot3")->activeSelf());
  EXPECT_TRUE(Has(HeardSince(mark), "toolComplete"));
}

// ---- Appear -------------------------------------------------------------------------------------

TEST_F(SprayTest, AppearKeepsItsAlphaAndIsNotTouchedAgain) {
  // The targets start at alpha 0 and gain 0.5 per second, so each needs 120 frames to become
  // opaque.
  Make({.type = "Appear",
        .fields = R"("fadeSpeed": 0.5, "progressbar": true, )",
        .targets = {TargetJson(200, "Oil1", "[-1, 1]", 0), TargetJson(201, "Oil2", "[1, 1]", 0)}});
  GameObject* oil1 = Target("Oil1");
  Grab(tool);
  Bring(contactPoint, oil1);
  Step(119);
  EXPECT_TRUE(SliderShown());
  EXPECT_NEAR(slider->value, 119 * 0.5f * kStep, 1e-4f);
  Step();
  EXPECT_GE(Alpha(oil1), 1 - 1e-4f);
  // Kept for an exact comparison after more holding; the disabled collider below is what keeps the
  // tool from touching this target again.
  const float reached = Alpha(oil1);
  EXPECT_FALSE(SliderShown());
  EXPECT_TRUE(sparkle->isPlaying());
  EXPECT_FALSE(oil1->GetComponent<engine::BoxCollider2D>()->enabled());
  Step(30);  // still held over it: nothing is reported any more
  EXPECT_FLOAT_EQ(Alpha(oil1), reached);
  EXPECT_TRUE(oil1->activeInHierarchy());
  EXPECT_EQ(Reports(), 0);

  Bring(contactPoint, Target("Oil2"));
  const size_t mark = SoundMark();
  Step(120);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(oil1->activeInHierarchy());
  EXPECT_TRUE(Has(HeardSince(mark), "toolComplete"));
}

// ---- PlayAnimationAfterTimeWithAnimatedTool -----------------------------------------------------

TEST_F(SprayTest, PlayAnimationTypeReloadsItsCountdownForTheNextTarget) {
  // Each target needs its own 2 / 1 = 2 s of contact. If the countdown were not reloaded, the
  // second would finish at once instead of on its 120th frame.
  Make(
      {.type = "PlayAnimationAfterTimeWithAnimatedTool",
       .fields = R"("fadeSpeed": 1, "waitTime": 2, "animator": {"ref": 103}, )",
       .targets = {AnimatorTarget(200, "Spot1", "[-1, 1]"), AnimatorTarget(201, "Spot2", "[1, 1]")},
       .toolChildren = kAnimatedPart});
  auto state = [&](const char* name) {
    return Target(name)->GetComponent<engine::Animator>()->currentState();
  };
  GameObject* beam = objects["First"];
  Grab(tool);
  // No target is touched yet, so the part is shown by holding the tool alone.
  Step();
  EXPECT_TRUE(beam->activeSelf());  // shown while held
  Bring(contactPoint, Target("Spot1"));
  Step(119);
  EXPECT_EQ(state("Spot1"), "Idle");
  Step();
  EXPECT_EQ(state("Spot1"), "Dead");  // the default trigger "Death" after waitTime / fadeSpeed
  EXPECT_FALSE(Target("Spot1")->GetComponent<engine::BoxCollider2D>()->enabled());

  Bring(contactPoint, Target("Spot2"));
  Step(119);  // the countdown started again from waitTime
  EXPECT_EQ(state("Spot2"), "Idle");
  EXPECT_EQ(Reports(), 0);
  Step();
  EXPECT_EQ(state("Spot2"), "Dead");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(SprayTest, AnimatedToolShowsItsPartOnlyWhileHeld) {
  // At 1 alpha per second a target takes 60 frames, split below into two halves to look at the
  // tool during contact and again on completion.
  Make({.type = "FadeWithAnimatedTool",
        .fields = R"("fadeSpeed": 1, "animator": {"ref": 103}, )",
        .targets = {TargetJson(200, "Dirt1", "[-1, 1]"), TargetJson(201, "Dirt2", "[1, 1]")},
        .toolChildren = kAnimatedPart});
  GameObject* part = objects["First"];
  auto* animator = objects["Animated"]->GetComponent<engine::Animator>();
  GameObject* arrow = objects["Arrow"];
  Grab(tool);
  Step();
  EXPECT_TRUE(part->activeSelf());
  // Holding shows the part, but its animator waits for contact; it is expected to run only once
  // the tool is on "Dirt1".
  EXPECT_FALSE(animator->enabled());
  EXPECT_TRUE(arrow->activeSelf());  // the tool's events show the arrows while held
  Bring(contactPoint, Target("Dirt1"));
  Step(30);
  EXPECT_TRUE(animator->enabled());
  Step(30);  // done: the arrows go, the pulse is left alone
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_FALSE(objects["Picture"]->GetComponent<engine::Tween>()->isPlaying());
  Release();
  Step();
  EXPECT_FALSE(part->activeSelf());
  EXPECT_FALSE(animator->enabled());
}

// ---- Paused game --------------------------------------------------------------------------------

struct PausedCase {
  // Also used as the test name suffix, so it may contain only letters and digits.
  const char* type;
  std::string fields;
  std::string target;
  std::string toolChildren;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PausedCase. Failures then print the type name instead of raw bytes.
void PrintTo(const PausedCase& c, std::ostream* os) {
  *os << c.type;
}

class SprayPausedTest : public SprayTest, public ::testing::WithParamInterface<PausedCase> {};

TEST_P(SprayPausedTest, NothingProgressesWhileTheTimeScaleIsZero) {
  const PausedCase& c = GetParam();
  Make({.type = c.type, .fields = c.fields, .targets = {c.target}, .toolChildren = c.toolChildren});
  GameObject* target = objects["Spot"];
  const engine::Vec3 scale = target->transform().localScale();
  const float alpha = Alpha(target);
  // Stopped before the grab, so pressing, dragging and touching all happen during the pause.
  world().time().timeScale = 0;
  Grab(tool);
  Bring(contactPoint, target);
  // Four seconds' worth of frames, twice what the fade and shrink cases need, so any progress made
  // while paused would show.
  Step(240);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(target->transform().localScale(), scale);
  EXPECT_FLOAT_EQ(Alpha(target), alpha);
  EXPECT_TRUE(target->activeSelf());
  world().time().timeScale = 1;  // the game goes on: the same hold finishes the task
  // The tool is not grabbed again. A rate of 0.5 per second needs 120 frames, and the other ten
  // are slack.
  Step(130);
  EXPECT_EQ(Reports(), 1);
}

// Each case names its target "Spot", the name the test looks up, and gives it id 200 to match the
// first objective. There is one target per case, so finishing it produces the single report
// expected.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, SprayPausedTest,
    ::testing::Values(
        PausedCase{"Fade", R"("fadeSpeed": 0.5, )", TargetJson(200, "Spot", "[0, 1]")},
        PausedCase{"Shrink", R"("scaleSpeed": [0.5, 0.5, 0], )", TargetJson(200, "Spot", "[0, 1]")},
        PausedCase{"FadeWithAnimatedTool", R"("fadeSpeed": 0.5, "animator": {"ref": 103}, )",
                   TargetJson(200, "Spot", "[0, 1]"), kAnimatedPart},
        PausedCase{"PerfumeSpray", R"("fadeSpeed": 1, "animator": {"ref": 103}, )",
                   TargetJson(200, "Spot", "[0, 1]"), kAnimatedPart},
        PausedCase{"Appear", R"("fadeSpeed": 0.5, )", TargetJson(200, "Spot", "[0, 1]", 0)},
        PausedCase{"PlayAnimationAfterTimeWithAnimatedTool",
                   R"("fadeSpeed": 1, "animator": {"ref": 103}, )",
                   AnimatorTarget(200, "Spot", "[0, 1]"), kAnimatedPart}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
}  // namespace heelwell::game::testing
