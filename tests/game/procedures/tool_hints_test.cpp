// The hint pulse and tutorial arrows on a carrier wired to a draggable tool.
#include "game/procedures/tool_hints.hpp"

#include <gtest/gtest.h>

#include "tool_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::Vec3;
using testing::ToolTest;

class ToolHintsTest : public ToolTest {
 protected:
  engine::Tween* pulse() { return picture->GetComponent<engine::Tween>(); }
  bool ArrowShown(size_t i) { return arrows[i]->activeSelf(); }
};

TEST_F(ToolHintsTest, HoldingShowsTheArrowsAndStopsThePulseReleasingDoesTheOpposite) {
  EXPECT_EQ(carrier->recordedScale(), (Vec3{0.8f, 0.8f, 1}));
  carrier->DisableTutorials();  // the pulse runs while the tool waits
  Step(20);
  EXPECT_TRUE(pulse()->isPlaying());
  EXPECT_GT(picture->transform().localScale().x, 0.8f);

  Press(0, -3);
  EXPECT_TRUE(ArrowShown(0));
  EXPECT_TRUE(ArrowShown(1));
  EXPECT_FALSE(pulse()->isPlaying());
  EXPECT_EQ(picture->transform().localScale(), (Vec3{0.8f, 0.8f, 1}));
  DragTo(1, 1);
  EXPECT_EQ(picture->transform().localScale(), (Vec3{0.8f, 0.8f, 1}))
      << "held: the picture stands still";

  Release();
  EXPECT_FALSE(ArrowShown(0));
  EXPECT_FALSE(ArrowShown(1));
  EXPECT_TRUE(pulse()->isPlaying());
  Step(10);
  EXPECT_GT(picture->transform().localScale().x, 0.8f);
}

TEST_F(ToolHintsTest, PickingTheToolUpAtThePulsesLargestRestoresTheRecordedScaleInThatFrame) {
  carrier->DisableTutorials();
  Step(60);  // a full second: the ping-pong pulse is at its far end
  ASSERT_NEAR(picture->transform().localScale().x, 1.2f, 0.01f);
  Press(0, -3);
  EXPECT_EQ(picture->transform().localScale(), (Vec3{0.8f, 0.8f, 1}));
}

TEST_F(ToolHintsTest, DisablingTwiceKeepsTheArrowsHiddenAndThePulsePlaying) {
  carrier->EnableTutorials();
  carrier->DisableTutorials();
  Step(5);
  const float before = pulse()->position();
  carrier->DisableTutorials();
  EXPECT_FALSE(ArrowShown(0));
  EXPECT_FALSE(ArrowShown(1));
  EXPECT_TRUE(pulse()->isPlaying());
  Step(5);
  EXPECT_GT(pulse()->position(), before) << "the pulse went on from where it stood";
}

TEST_F(ToolHintsTest, EmptyAndDestroyedArrowsAreSkipped) {
  carrier->tutorialArrows.push_back({});
  world().Destroy(arrows[0]);  // as the vein tool does at its first contact
  carrier->EnableTutorials();  // in the same frame, before the arrow is really gone
  EXPECT_FALSE(arrows[0]->activeSelf());
  EXPECT_TRUE(ArrowShown(1));
  Step();
  carrier->DisableTutorials();
  EXPECT_FALSE(ArrowShown(1));
  carrier->EnableTutorials();
  EXPECT_TRUE(ArrowShown(1));
}

TEST_F(ToolHintsTest, StoppingThePulseByHandPutsThePictureBackAtTheRecordedScale) {
  carrier->Pulse(true);
  Step(30);
  carrier->Pulse(false);
  EXPECT_FALSE(pulse()->isPlaying());
  EXPECT_EQ(picture->transform().localScale(), (Vec3{0.8f, 0.8f, 1}));
  Step(5);
  EXPECT_EQ(picture->transform().localScale(), (Vec3{0.8f, 0.8f, 1}));
}

}  // namespace
}  // namespace heelwell::game
