// The detector's contract as procedures meet it: a tool dragged with the pointer onto targets,
// and the answer of GetTriggerObject read in a procedure's Update.
#include "game/procedures/trigger_script.hpp"

#include <gtest/gtest.h>

#include "tool_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;
using testing::ToolTest;

// Contract 1: contact only while the tool is held; releasing ends it.
TEST_F(ToolTest, ContactIsOnlyReportedWhileTheToolIsHeld) {
  GameObject* dirt = Target("Dirt", {0.3f, -3});  // under the resting tool's contact point
  Step(3);
  EXPECT_EQ(LastAnswer(), nullptr);
  EXPECT_FALSE(detector->inTrigger);

  Press(-0.3f, -3);  // beside the dirt, which would otherwise take the press
  EXPECT_EQ(LastAnswer(), nullptr) << "the trigger collider comes on in the first held Update";
  Step();
  EXPECT_EQ(LastAnswer(), dirt);
  EXPECT_TRUE(sparkle->activeSelf());

  Release();
  EXPECT_EQ(LastAnswer(), nullptr)
      << "the release switched the collider off before the procedure read";
  EXPECT_FALSE(detector->inTrigger);
  EXPECT_FALSE(sparkle->activeSelf());
  Step(3);
  EXPECT_EQ(LastAnswer(), nullptr);
}

TEST_F(ToolTest, ReleasingOverATargetPutsTheToolToRestAndEndsTheContact) {
  GameObject* dirt = Target("Dirt", {1, 1});
  Press(0, -3);
  DragTo(1, 1);
  Step();
  ASSERT_EQ(LastAnswer(), dirt);
  Release();
  const engine::Transform& t = tool->transform();
  EXPECT_EQ(t.localPosition(), (engine::Vec3{0, -3, 0}));
  EXPECT_FLOAT_EQ(t.eulerAngles().z, 10);
  EXPECT_EQ(t.localScale(), (engine::Vec3{1, 1, 0}));
  EXPECT_FALSE(trigger->enabled());
  EXPECT_EQ(detector->GetTriggerObject(), nullptr);
  Step(2);
  EXPECT_EQ(LastAnswer(), nullptr);
}

// Contract 2: a state, not an event.
TEST_F(ToolTest, TheSameTargetIsAnsweredInEveryFrameOfAContact) {
  GameObject* dirt = Target("Dirt", {1, 1});
  Press(0, -3);
  DragTo(1, 1);
  reader->answers.clear();
  Step(5);
  DragTo(1.1f, 1.05f);  // moving a little on the target keeps the contact
  EXPECT_EQ(reader->answers, std::vector<GameObject*>(6, dirt));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(detector->GetTriggerObject(), dirt) << "asking changes nothing";
}

// Contract 3: switching a touched target off ends the contact at once, judged against the tag
// it has then; a destroyed target is never answered.
TEST_F(ToolTest, TakingATouchedTargetOutOfPlayEndsTheContactAtOnce) {
  struct Case {
    const char* name;
    void (*takeOut)(engine::World& world, GameObject& target);
    bool stillInTrigger;  // inTrigger right after
    bool stillAnswered;   // GetTriggerObject right after
  };
  const Case cases[] = {
      {"collider switched off",
       [](engine::World&, GameObject& t) {
         t.GetComponent<engine::Collider2D>()->SetEnabled(false);
       },
       false, false},
      {"object deactivated", [](engine::World&, GameObject& t) { t.SetActive(false); }, false,
       false},
      {"object destroyed", [](engine::World& w, GameObject& t) { w.Destroy(&t); }, true, false},
      // The end is judged against the tag the target has when it goes: a target retagged first
      // is no longer one of the detector's, so the contact is not ended by it.
      {"retagged, then switched off",
       [](engine::World&, GameObject& t) {
         t.SetTag("Clean");
         t.GetComponent<engine::Collider2D>()->SetEnabled(false);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* dirt = Target("Dirt", {1, 1});
    Press(0, -3);
    DragTo(1, 1);
    Step();
    ASSERT_EQ(LastAnswer(), dirt);
    c.takeOut(world(), *dirt);
    EXPECT_EQ(detector->inTrigger, c.stillInTrigger);
    EXPECT_EQ(detector->GetTriggerObject(), c.stillAnswered ? dirt : nullptr);
    Step();
    EXPECT_EQ(LastAnswer(), c.stillAnswered ? dirt : nullptr);
    Release();
    if (GameObject* left = world().FindByName("Dirt")) world().DestroyNow(left);
    detector->inTrigger = false;
  }
}

// Contract 4: a new tag acts on later reports only.
TEST_F(ToolTest, AfterATagChangeTheOldTargetIsAnsweredUntilSomethingOfTheNewTagEnds) {
  GameObject* dirt = Target("Dirt", {-1, 1});
  GameObject* bone = Target("Bone", {1, 1}, "Bone");
  Press(0, -3);
  DragTo(-1, 1);
  Step();
  ASSERT_EQ(LastAnswer(), dirt);

  detector->ChangeTagToFind("Bone");
  EXPECT_EQ(detector->tagToFind(), "Bone");
  DragTo(0, 1);  // leaves the dirt: an end with the old tag, which no longer counts
  Step(2);
  EXPECT_TRUE(detector->inTrigger);
  EXPECT_EQ(LastAnswer(), dirt);

  DragTo(1, 1);
  Step();
  EXPECT_EQ(LastAnswer(), bone);
  DragTo(0, 1);
  Step();
  EXPECT_EQ(LastAnswer(), nullptr);
  EXPECT_FALSE(detector->inTrigger);
}

TEST_F(ToolTest, AnOldTargetAnsweredAfterATagChangeStopsBeingAnsweredWhenDestroyed) {
  GameObject* dirt = Target("Dirt", {-1, 1});
  Press(0, -3);
  DragTo(-1, 1);
  Step();
  detector->ChangeTagToFind("Bone");
  DragTo(0, 1);
  Step();
  ASSERT_EQ(LastAnswer(), dirt);
  world().Destroy(dirt);
  Step();
  EXPECT_TRUE(detector->inTrigger);
  EXPECT_EQ(LastAnswer(), nullptr);
}

// Contract 5: with several targets the detector follows the one reported last, and the end of
// any one clears the contact until the next report.
TEST_F(ToolTest, WithSeveralTargetsTheDetectorFollowsTheLatestReport) {
  GameObject* left = Target("Left", {-0.3f, 1});
  GameObject* right = Target("Right", {0.3f, 1});
  Press(0, -3);
  DragTo(-0.45f, 1);
  Step();
  ASSERT_EQ(LastAnswer(), left);

  DragTo(0, 1);  // now both touch
  Step();
  GameObject* followed = LastAnswer();
  EXPECT_TRUE(followed == left || followed == right);

  // The end of one clears the contact at once, although the other still touches.
  left->GetComponent<engine::Collider2D>()->SetEnabled(false);
  EXPECT_EQ(detector->GetTriggerObject(), nullptr);
  Step();
  EXPECT_EQ(LastAnswer(), right);

  // Sliding from both onto one: the end and the other's report come in the same step, so the
  // procedure never sees a frame without contact.
  left->GetComponent<engine::Collider2D>()->SetEnabled(true);
  Step();
  DragTo(0.45f, 1);  // this frame's physics still saw both; the next one sees the slide
  reader->answers.clear();
  Step(2);
  EXPECT_EQ(reader->answers, (std::vector<GameObject*>{right, right}));
}

TEST_F(ToolTest, TouchingObjectsOfOtherTagsChangesNothing) {
  Target("Skin", {1, 1}, "Skin");
  Press(0, -3);
  DragTo(1, 1);
  Step(3);
  EXPECT_FALSE(detector->inTrigger);
  EXPECT_EQ(LastAnswer(), nullptr);
  EXPECT_FALSE(sparkle->activeSelf());
}

}  // namespace
}  // namespace heelwell::game
