#pragma once
// A trigger-animation procedure: the tool's touch starts a target's own authored animation. While
// it plays, the tool is dropped and blocked and an authored object is hidden; after a fixed time
// the tool is given back for the next target, and after the last one the procedure completes.
//
// States:
//   ready      canPlayAnim true, tool pressable: a contact with a listed target
//              -> the target leaves the list, its Animator is switched on (and stays on), the
//                 object to hide goes, the tool is dropped and blocked (Dragger.DisableTool), the
//                 arrows go and the pulse starts, EnableTool is invoked destroyObjectAfterSeconds
//                 later (game time: it waits while the game is paused)
//   animating  canPlayAnim false: every contact is ignored
//   EnableTool the hidden object and the tool come back; ready again while targets remain,
//              otherwise the tray goes and the procedure hands over or reports
// Contacts with tagged objects that are not listed (a target already reached) do nothing.
//
// Finger plan: carry the tool onto each of the objectives still listed.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/finger_plan.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class AnimationOnTriggerEnter : public engine::Component,
                                public ToolHints<AnimationOnTriggerEnter>,
                                public CarryRule {
  friend class ToolHints<AnimationOnTriggerEnter>;

  // Fields in declared order.
  engine::Ref<TriggerScript> ts;
  float destroyObjectAfterSeconds = 3;

 public:
  engine::Ref<engine::GameObject> toolToDisableWhileAnimation;
  std::vector<engine::Ref<engine::GameObject>> objectives;

 private:
  bool canPlayAnim = true;

 public:
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  engine::Ref<engine::GameObject> tray;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestroyWhenDone;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};

 public:
  engine::Ref<engine::GameObject> toolToAnimate;
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;
  bool destroyTutorial = false;

  static void Describe(engine::TypeInfo<AnimationOnTriggerEnter>& t);
  void NarrowCarry(FingerPlan& plan) const override { plan.ListTargets(objectives); }

  // Gives the tool back after a target's animation, or completes the procedure after the last.
  void EnableTool();
  // Reports the task: the component's parent object.
  void TaskCompleted();

  void Awake() override;
  void Update() override;
};

}  // namespace heelwell::game
