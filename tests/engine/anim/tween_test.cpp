/*
 * Steps a Tween through a test world and reads its pose back as the object's x scale. The checks
 * treat the shared pulse as linear over one second, so x is 1 plus the seconds played on the way
 * out, and one number tells where the tween stands. From there the cases pause it, turn it round,
 * loop it, reduce its motion, leave it unstarted and hand it frames of extreme length.
 */
#include "engine/anim/tween.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class TweenTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // A one-second scale pulse from 1 to 2.
  Tween* MakePulse(Tween::Loop loop, bool playOnStart = true) {
    GameObject* go = world().CreateGameObject("Tool");
    Tween* t = go->AddComponent<Tween>();
    t->tracks = {{Tween::Track::Scale, {1, 1, 1}, {2, 2, 1}}};
    t->duration = 1;
    t->loop = loop;
    t->playOnStart = playOnStart;
    return t;
  }
  float ScaleX(Tween* t) { return t->transform().localScale().x; }
};

TEST_F(TweenTest, PauseStopsWhereItStandsAndPlayResumesFromThere) {
  Tween* t = MakePulse(Tween::Loop::Once);
  StepSeconds(0.5f);
  t->Pause();
  const float paused = ScaleX(t);
  EXPECT_NEAR(paused, 1.5f, 0.05f);
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(ScaleX(t), paused);
  t->Play();
  StepSeconds(0.25f);
  // x grows by 1 a second, so a quarter second more gives about 1.75; a Play that began again from
  // the start would give about 1.25.
  EXPECT_NEAR(ScaleX(t), paused + 0.25f, 0.05f);
}

TEST_F(TweenTest, BackwardReturnsToTheStartAndStops) {
  Tween* t = MakePulse(Tween::Loop::Once);
  StepSeconds(0.6f);
  t->PlayBackward();
  // The way back takes about 0.6 s, so the rest of the two seconds shows that the tween stays at
  // its start.
  StepSeconds(2.0f);
  EXPECT_FLOAT_EQ(ScaleX(t), 1.0f);
  EXPECT_FALSE(t->isPlaying());
  t->PlayForward();
  StepSeconds(2.0f);
  EXPECT_FLOAT_EQ(ScaleX(t), 2.0f);
}

TEST_F(TweenTest, PingPongGoesThereAndBackAgainAndAgain) {
  Tween* t = MakePulse(Tween::Loop::PingPong);
  StepSeconds(1.5f);
  EXPECT_NEAR(ScaleX(t), 1.5f, 0.05f) << "on its way back";
  StepSeconds(0.5f);
  EXPECT_NEAR(ScaleX(t), 1.0f, 0.05f);
  StepSeconds(0.5f);
  EXPECT_NEAR(ScaleX(t), 1.5f, 0.05f) << "and out again";
  EXPECT_TRUE(t->isPlaying());
}

// Reduced motion: no pulsing (a looping tween rests at its start, and goes on when motion is
// full again), and a tween played once is over four times as fast.
TEST_F(TweenTest, WithReducedMotionLoopsRestAtTheirStartAndOnceTweensAreShort) {
  Tween* pulse = MakePulse(Tween::Loop::PingPong);
  Tween* once = MakePulse(Tween::Loop::Once);
  StepSeconds(0.5f);
  world().reducedMotion = true;
  Step(1);
  EXPECT_FLOAT_EQ(ScaleX(pulse), 1.0f) << "back at rest at once";
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(ScaleX(pulse), 1.0f);
  EXPECT_FLOAT_EQ(ScaleX(once), 2.0f) << "the rest of a one-second tween took an eighth of one";
  Tween* late = MakePulse(Tween::Loop::Once);
  // Over four times as fast is under 0.25 s for the whole second, so 0.26 s is just enough; at
  // full speed x would be about 1.26.
  StepSeconds(0.26f);
  EXPECT_FLOAT_EQ(ScaleX(late), 2.0f);
  EXPECT_FALSE(late->isPlaying());
  world().reducedMotion = false;
  StepSeconds(0.5f);
  // About 1.5 means the pulse set out again from its start; going on from halfway out, where it
  // was cut short, it would be near 2.
  EXPECT_NEAR(ScaleX(pulse), 1.5f, 0.05f) << "pulsing again";
}

TEST_F(TweenTest, WithoutPlayOnStartItLeavesTheAuthoredPoseAlone) {
  Tween* t = MakePulse(Tween::Loop::Loop, false);
  // 3 lies outside the pulse's range of 1 to 2, so a value written by the tween would show.
  t->transform().SetLocalScale({3, 3, 1});
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(ScaleX(t), 3.0f);
  EXPECT_FALSE(t->isPlaying());
}

TEST_F(TweenTest, AnyFrameLengthEndsTheFrameWithTheTweenOnItsPath) {
  // However long a frame the world is handed, a looping tween takes it in one step.
  for (const float dt : {1e4f, 1.7e7f, 3e38f, std::numeric_limits<float>::infinity()}) {
    Tween* t = MakePulse(Tween::Loop::Loop);
    Step();
    world().Step(dt);
    // A scale that is not a number fails both comparisons, so an infinite frame that spoils the
    // arithmetic is caught as well.
    EXPECT_GE(ScaleX(t), 1.0f) << dt;
    EXPECT_LE(ScaleX(t), 2.0f) << dt;
    StepSeconds(0.25f);
    EXPECT_TRUE(t->isPlaying()) << dt;
  }
}

}  // namespace
}  // namespace heelwell::engine
