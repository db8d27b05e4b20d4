#pragma once
// The general-purpose tool procedure: while the player holds the tool on a target, the target
// changes a little every frame (fades out, shrinks, fades in, or counts contact time down) until
// it is done; when every target is done the task is reported or the next tool takes the turn.
//
// Frames, with the target being the detector's contact object (dt: game frame time):
//   no contact      animated types freeze the tool's animation (types 2 and 5 show its first
//                   child only while the tool is held; type 3 resets its first child's scale and
//                   hides its second); while `completed` is false all procedure sounds stop
//   Fade            alpha -= fadeSpeed*dt; done at alpha <= 0: slider off, effect, destroyed
//   Shrink          scale -= scaleSpeed*dt per axis; done at x <= 0: pop, effect, destroyed
//   FadeWithAnim..  alpha -= fadeSpeed*dt, tool animation on; done: effect, destroyed, arrows off
//   PerfumeSpray    waitTime -= fadeSpeed*dt (never reloaded); done: the task completes at once
//   Appear          alpha += fadeSpeed*dt; done at alpha >= 1: effect, its box collider off
//   PlayAnimation.. tempWaitTime -= fadeSpeed*dt; done: its animator gets `animationTrigger`, its
//                   box collider off, the countdown reloads from waitTime for the next target
// Everything is multiplied by the frame time, so nothing moves while the game is paused.
// A contact object that is not listed is treated like a target; only completion reads the list.
//
// Finger plan: carry the tool onto each of the objectives still listed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/ui/widgets.hpp"
#include "game/procedures/finger_plan.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class SprayScript : public engine::Component, public ToolHints<SprayScript>, public CarryRule {
  friend class ToolHints<SprayScript>;

 public:
  void NarrowCarry(FingerPlan& plan) const override { plan.ListTargets(objectives); }

  enum class Type : int32_t {
    Fade = 0,
    Shrink = 1,
    FadeWithAnimatedTool = 2,
    PerfumeSpray = 3,
    Appear = 4,
    PlayAnimationAfterTimeWithAnimatedTool = 5,
  };

  // Fields in declared order.
  Type taskType = Type::Fade;

 private:
  engine::Ref<TriggerScript> ts;

 public:
  float fadeSpeed = 0;
  std::vector<engine::Ref<engine::GameObject>> objectives;
  engine::Ref<engine::ParticleEffect> successEffect;
  engine::Vec3 scaleSpeed{};
  engine::Ref<engine::Animator> animator;
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  std::vector<engine::Ref<engine::GameObject>> destroyObjectsWhenDone;
  std::string animationTrigger = "Death";
  engine::Ref<engine::GameObject> tray;
  float waitTime = 2;

 private:
  float tempWaitTime = 0;

 public:
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;
  engine::Ref<engine::GameObject> toolToAnimate;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};
  bool completed = false;

 public:
  bool progressbar = false;
  engine::Ref<engine::Slider> progressBarImage;

  static void Describe(engine::TypeInfo<SprayScript>& t);

  // Completes the procedure: tray away, then the hand-over or the report, then the objects to
  // destroy.
  void TaskCompleted();

  void Awake() override;
  void Update() override;

 private:
  void Idle();
  void FadeStep(engine::GameObject& target, float dt);
  void ShrinkStep(engine::GameObject& target, float dt);
  void FadeWithAnimatedToolStep(engine::GameObject& target, float dt);
  void PerfumeSprayStep(engine::GameObject& target, float dt);
  void AppearStep(engine::GameObject& target, float dt);
  void PlayAnimationStep(engine::GameObject& target, float dt);

  // Effect at the target, target out of the list.
  void Finish(engine::GameObject& target);
  void TaskCompleteSound();
  void ShowSlider(float value);
  void HideSlider();
  void SetAnimatorOn(bool on);
};

const engine::EnumDesc& DescribeEnum(SprayScript::Type*);

}  // namespace heelwell::game
