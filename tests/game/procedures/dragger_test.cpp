// The draggable tool, driven by the pointer as a player drives it.
#include "game/procedures/dragger.hpp"

#include <gtest/gtest.h>

#include "engine/audio/mixer.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "tool_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::Vec3;
using testing::ToolOptions;
using testing::ToolTest;

// For positions that come out of float arithmetic, such as 1.3 - 0.3; poses the tool restores are
// compared exactly instead.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TurningToolTest : public ToolTest {
 protected:
  // The first option is the angle the tool takes while held, the second whether its trigger
  // collider starts switched on.
  TurningToolTest() : ToolTest(ToolOptions{30, false}) {}
};

// The tool rests at (0, -3), so the grab offset stays (0.3, 0.2): a pointer at (1.3, 0.2) puts the
// tool at (1.0, 0.0), and one at (-1.3, 2.2) puts it at (-1.6, 2.0) within the same drag step.
TEST_F(TurningToolTest, HeldToolFollowsThePointerWithItsGrabOffsetAndHeldPose) {
  Press(0.3f, -2.8f);  // off the tool's centre by (0.3, 0.2)
  EXPECT_TRUE(dragger->pressed);
  DragTo(1.3f, 0.2f);
  // A reference, so the checks after each later drag and the release read the current pose, not a
  // copy.
  const engine::Transform& t = tool->transform();
  ExpectNear(t.localPosition(), {1.0f, 0.0f, 0});
  EXPECT_FLOAT_EQ(t.localEulerAngles().z, 30);
  EXPECT_EQ(t.localScale(), (Vec3{1.2f, 1.2f, 0}));
  DragTo(-1.3f, 2.2f);
  ExpectNear(t.localPosition(), {-1.6f, 2.0f, 0});  // no smoothing, no clamping

  // The release restores the whole rest pose: place, the rest angle of 10 and a scale of 1.
  Release();
  EXPECT_FALSE(dragger->pressed);
  EXPECT_EQ(t.localPosition(), (Vec3{0, -3, 0}));
  EXPECT_FLOAT_EQ(t.localEulerAngles().z, 10);
  EXPECT_EQ(t.localScale(), (Vec3{1, 1, 0}));
}

// With the parent turned by 40, a world angle of 10 needs a local angle of 10 - 40 = -30. A tool
// that wrote its rest angle locally would show 50 in the world.
TEST_F(ToolTest, RestRotationIsAWorldRotationAndHeldRotationALocalOne) {
  engine::GameObject* holder = world().CreateGameObject("Holder");
  holder->transform().SetLocalEulerAngles({0, 0, 40});
  tool->SetParent(holder);
  Step();
  EXPECT_FLOAT_EQ(tool->transform().eulerAngles().z, 10) << "rest: world z is the recorded angle";
  EXPECT_FLOAT_EQ(tool->transform().localEulerAngles().z, -30);
}

// The asserts first prove that z starts out non-zero, at 0.5 and 0.7; otherwise the zeros after
// one idle frame would prove nothing.
TEST_F(ToolTest, ZOfPositionAndScaleIsWrittenAsZeroFromTheFirstFrameOn) {
  ASSERT_FLOAT_EQ(tool->transform().localPosition().z, 0.5f);
  ASSERT_FLOAT_EQ(tool->transform().localScale().z, 0.7f);
  Step();
  EXPECT_EQ(tool->transform().localPosition().z, 0);
  EXPECT_EQ(tool->transform().localScale().z, 0);
  Press(0, -3);
  // something else writes z while held
  const Vec3 p = tool->transform().localPosition(), s = tool->transform().localScale();
  // x and y are written back unchanged, so z is the one thing the next drag frame has to correct.
  tool->transform().SetLocalPosition({p.x, p.y, 2});
  tool->transform().SetLocalScale({s.x, s.y, 2});
  DragTo(1, 1);
  EXPECT_EQ(tool->transform().localPosition().z, 0);
  EXPECT_EQ(tool->transform().localScale().z, 0);
}

// The counters run on across holds: during hold 2 they must read 2 and 1, after its release 2 and
// 2. The extra steps would expose an event raised per frame instead of per change.
TEST_F(ToolTest, EachHoldRaisesEnableTutorialOnceAndEachReleaseDisableTutorialOnce) {
  Step(2);
  EXPECT_EQ(enableEvents, 0);
  EXPECT_EQ(disableEvents, 0) << "an idle tool with its trigger collider off raises nothing";
  for (int hold = 1; hold <= 2; ++hold) {
    Press(0, -3);
    EXPECT_TRUE(trigger->enabled());
    DragTo(1, 1);
    Step(3);
    EXPECT_EQ(enableEvents, hold);
    EXPECT_EQ(disableEvents, hold - 1);
    Release();
    EXPECT_FALSE(trigger->enabled());
    Step(3);
    EXPECT_EQ(enableEvents, hold);
    EXPECT_EQ(disableEvents, hold);
  }
}

class TriggerAuthoredOnTest : public ToolTest {
 protected:
  TriggerAuthoredOnTest() : ToolTest(ToolOptions{0, true}) {}
};

// The event goes with the change from on to off, so three idle frames raise it once, even though
// no hold came before.
TEST_F(TriggerAuthoredOnTest, FirstIdleFrameSwitchesTheTriggerOffAndRaisesDisableTutorialOnce) {
  ASSERT_TRUE(trigger->enabled());
  Step(3);
  EXPECT_FALSE(trigger->enabled());
  EXPECT_EQ(disableEvents, 1);
  EXPECT_EQ(enableEvents, 0);
}

// No frame passes between DisableTool and the checks after it, so the call itself must drop the
// tool, restore the rest pose and switch both colliders off.
TEST_F(ToolTest, DisableToolWhileHeldDropsItAtOnceSilentlyAndBlocksItUntilEnableTool) {
  Press(0, -3);
  DragTo(1, 1);
  ASSERT_EQ(enableEvents, 1);

  dragger->DisableTool();
  EXPECT_FALSE(dragger->pressed);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));
  EXPECT_FLOAT_EQ(tool->transform().eulerAngles().z, 10);
  EXPECT_EQ(tool->transform().localScale(), (Vec3{1, 1, 0}));
  EXPECT_FALSE(trigger->enabled());
  EXPECT_FALSE(pressArea->enabled());

  DragTo(1.5f, 1);  // the finger is still down and moving
  Release();
  Press(0, -3);  // blocked: pressing does nothing
  DragTo(1, 1);
  Release();
  EXPECT_FALSE(dragger->pressed);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));
  EXPECT_EQ(enableEvents, 1);
  EXPECT_EQ(disableEvents, 0) << "neither DisableTool nor the following frames raise it";

  dragger->EnableTool();
  EXPECT_TRUE(pressArea->enabled());
  Press(0, -3);
  EXPECT_TRUE(dragger->pressed);
  // One event from the first hold and one from this press; the blocked press in between added
  // none.
  EXPECT_EQ(enableEvents, 2);
}

TEST_F(ToolTest, APressThatDidNotGoDownInThisFrameDoesNotPickTheToolUp) {
  Press(2, 4);       // the finger goes down elsewhere
  DragTo(0, -3);     // and slides onto the tool
  DragTo(0.1f, -3);  // and moves on it
  EXPECT_FALSE(dragger->pressed);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));
  EXPECT_EQ(enableEvents, 0);

  // Nor does a press delivered by anything else while the button is merely held.
  dragger->OnMouseDown();
  // Gives the tool a frame in which it could act on the call, so a pick-up that came a frame late
  // would be caught too.
  Step();
  EXPECT_FALSE(dragger->pressed);
  Release();
}

TEST_F(ToolTest, PickingTheToolUpPlaysThePickUpSoundOncePerPress) {
  std::vector<engine::ContentError> errors;
  engine::GameObject* player =
      world().content().LoadTemplate("templates/audio/game_sounds_manager.json", &errors);
  ASSERT_NE(player, nullptr) << (errors.empty() ? "" : errors[0].ToString());
  world().Instantiate(*player);
  ASSERT_TRUE(GameSoundsManager::Play);
  // Counts starts over the whole trace so far, so the expected numbers add up: 0 before a press, 1
  // through the first hold, 2 after the second press.
  auto picks = [&] {
    int n = 0;
    for (const engine::MixerEvent& e : mixer().Trace())
      n += e.kind == engine::MixerEvent::Kind::Started && e.clip == "toolPick";
    return n;
  };
  Step();
  EXPECT_EQ(picks(), 0);
  Press(0, -3);
  DragTo(1, 1);
  Step(3);
  EXPECT_EQ(picks(), 1);
  Release();
  Press(0, -3);
  Step();
  EXPECT_EQ(picks(), 2);
}

TEST_F(ToolTest, TheReleaseReachesTheToolWhereverThePointerIs) {
  Press(0, -3);
  DragTo(2.5f, 4.5f);
  tool->SetActive(false);  // even a tool put away while held hears of the release
  Release();
  EXPECT_FALSE(dragger->pressed);
}

}  // namespace
}  // namespace heelwell::game
