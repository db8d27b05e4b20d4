#include "engine/anim/animator.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class AnimatorTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // Idle --"Go"--> Move (moves x to 1 over 1 s, counts at 0.5 s); Move --bool Hold false, at end-->
  // Idle.
  Animator* Make() {
    GameObject* go = world().CreateGameObject("Thing");
    probe = go->AddComponent<heelwell::testing::Probe>();
    Animator* a = go->AddComponent<Animator>();
    Animator::State idle{"Idle", 1, true, {}, {}};
    Animator::State move{"Move",
                         1,
                         false,
                         {{"", Animator::Property::PositionX, {{0, 0}, {1, 1}}}},
                         {{0.5f, "Probe", "Count"}}};
    a->states = {idle, move};
    a->transitions = {{"Idle", "Move", "Go", "", true, false},
                      {"Move", "Idle", "", "Hold", false, true}};
    a->Awake();  // re-enter the entry state now that the states are set
    return a;
  }
  heelwell::testing::Probe* probe = nullptr;
};

TEST_F(AnimatorTest, ATriggerChangesStateOnceAndClipEventsCallByName) {
  Animator* a = Make();
  Step(3);
  EXPECT_EQ(a->currentState(), "Idle");
  a->SetTrigger("Go");
  Step();
  EXPECT_EQ(a->currentState(), "Move");
  a->SetBool("Hold", true);
  StepSeconds(2.0f);
  EXPECT_EQ(a->currentState(), "Move") << "the trigger was consumed; the boolean holds the state";
  EXPECT_NEAR(a->transform().localPosition().x, 1.0f, 1e-4f);
  EXPECT_EQ(probe->counter, 1) << "the clip event fired once";
  a->SetBool("Hold", false);
  Step();
  EXPECT_EQ(a->currentState(), "Idle");
}

TEST_F(AnimatorTest, SwitchedOffItDoesNotAdvance) {
  Animator* a = Make();
  a->SetTrigger("Go");
  Step();
  StepSeconds(0.25f);
  const float x = a->transform().localPosition().x;
  a->SetEnabled(false);
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(a->transform().localPosition().x, x);
  EXPECT_EQ(probe->counter, 0);
  a->SetEnabled(true);
  StepSeconds(0.5f);
  EXPECT_GT(a->transform().localPosition().x, x);
  EXPECT_EQ(probe->counter, 1);
}

TEST_F(AnimatorTest, AnyFrameLengthEndsTheFrameInALoopingState) {
  // The looping Idle state turns a few times at most in one frame, however long it is.
  for (const float dt : {1e4f, 1.7e7f, 3e38f, std::numeric_limits<float>::infinity()}) {
    Animator* a = Make();
    Step();
    world().Step(dt);
    EXPECT_EQ(a->currentState(), "Idle") << dt;
    a->SetTrigger("Go");
    Step();
    EXPECT_EQ(a->currentState(), "Move") << dt << ": it still runs";
  }
}

}  // namespace
}  // namespace heelwell::engine
