// The draggable tool in tap mode: taken by a tap, brought by a tap, set to work by a hold anywhere
// or by one more tap; the finger never moves while it is down.
#include <gtest/gtest.h>

#include "engine/store/settings_store.hpp"
#include "game/procedures/dragger.hpp"
#include "game/state/settings_keys.hpp"
#include "tool_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::Vec2;
using engine::Vec3;
using testing::ToolTest;

class TapModeToolTest : public ToolTest {
 protected:
  TapModeToolTest() {
    store_.SetInt(keys::kTapMode, 1);
    dirt = Target("Dirt", {2, 1});
  }
  Vec2 ContactAt() const {
    const engine::Rect b = trigger->WorldBounds();
    return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
  }
  // Taps the tool, then the dirt: the tool is placed with its contact point on it.
  void TakeAndBring() {
    Tap(0, -3);
    Tap(2, 1);
  }
  engine::GameObject* dirt = nullptr;
};

TEST_F(TapModeToolTest, ATapTakesTheToolUpInPlaceWithoutFollowingTheFinger) {
  Tap(0, -3);
  EXPECT_TRUE(dragger->PlanFinger().taken);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));
  EXPECT_EQ(tool->transform().localScale(), (Vec3{1.2f, 1.2f, 0})) << "lifted";
  EXPECT_FALSE(trigger->enabled()) << "a tool waiting for its target touches nothing";
  SetPointerScreen({400, 100}, false);
  Step(5);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));

  Tap(0, -3);  // the waiting tool tapped again: put back
  EXPECT_FALSE(dragger->PlanFinger().taken);
  EXPECT_EQ(tool->transform().localScale(), (Vec3{1, 1, 0}));
}

TEST_F(TapModeToolTest, ATapOnATargetBringsTheContactPointThereAndTouchesIt) {
  TakeAndBring();
  const Vec2 c = ContactAt();
  EXPECT_NEAR(c.x, 2, 1e-4f);
  EXPECT_NEAR(c.y, 1, 1e-4f);
  Step(1);
  EXPECT_EQ(LastAnswer(), dirt) << "a tool that acts on touch is touched once by the bringing tap";
  Step(10);
  EXPECT_FALSE(trigger->enabled()) << "then it waits for a hold or one more tap";
  EXPECT_FALSE(dragger->PlanFinger().running);
  EXPECT_NEAR(ContactAt().x, 2, 1e-4f) << "it stays where it was brought";
}

TEST_F(TapModeToolTest, AHoldAnywhereWorksTheToolOnItsTargetUntilTheFingerLifts) {
  TakeAndBring();
  Step(10);
  Press(-3, 4);  // far from the tool and the target
  for (int i = 0; i < 60; ++i) Step(1);
  EXPECT_TRUE(trigger->enabled());
  EXPECT_EQ(LastAnswer(), dirt);
  EXPECT_NEAR(ContactAt().x, 2, 1e-4f) << "the finger far away does not move the tool";
  Release();
  Step(2);
  EXPECT_FALSE(trigger->enabled()) << "a long hold is no tap: the tool stops with the finger";
  EXPECT_FALSE(dragger->PlanFinger().running);
}

TEST_F(TapModeToolTest, OneMoreTapWorksTheToolUntilItsTargetIsDone) {
  TakeAndBring();
  Step(10);
  Tap(-3, 4);
  EXPECT_TRUE(dragger->PlanFinger().running);
  Step(100);
  EXPECT_TRUE(trigger->enabled()) << "it works on without the finger";
  EXPECT_EQ(LastAnswer(), dirt);
  dirt->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);  // the target is done
  Step(2);
  EXPECT_FALSE(dragger->PlanFinger().running);
  EXPECT_TRUE(dragger->PlanFinger().taken) << "it waits for the next target";
  EXPECT_FALSE(trigger->enabled());
}

TEST_F(TapModeToolTest, ATapOnAnotherTargetMovesThePlacedTool) {
  engine::GameObject* second = Target("Dirt2", {-2, 2});
  TakeAndBring();
  Step(10);
  Tap(-2, 2);
  const Vec2 c = ContactAt();
  EXPECT_NEAR(c.x, -2, 1e-4f);
  EXPECT_NEAR(c.y, 2, 1e-4f);
  EXPECT_FALSE(dragger->PlanFinger().running) << "a tap that brings is not yet the tap to work";
  Step(1);
  EXPECT_EQ(LastAnswer(), second);
}

TEST_F(TapModeToolTest, DisableToolPutsTheTakenToolBackAndItIsTakenAgainAfterEnableTool) {
  TakeAndBring();
  dragger->DisableTool();
  Step(1);
  EXPECT_FALSE(dragger->PlanFinger().taken);
  EXPECT_EQ(tool->transform().localPosition(), (Vec3{0, -3, 0}));
  Tap(0, -3);
  EXPECT_FALSE(dragger->PlanFinger().taken) << "blocked";
  dragger->EnableTool();
  Tap(0, -3);
  EXPECT_TRUE(dragger->PlanFinger().taken);
}

}  // namespace
}  // namespace heelwell::game
