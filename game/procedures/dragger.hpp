#pragma once
// The draggable tool: follows the finger while held, switches the tool's trigger collider on for
// as long as it is held, and goes back to its rest pose when let go.
//
// States: idle (rest pose, trigger collider off, pressable), held (follows the pointer, trigger
// collider on), blocked (rest pose, trigger collider off, own box collider off: not pressable).
// Press: idle -> held. Release: held -> idle. DisableTool: any -> blocked. EnableTool: -> idle.
//
// Frames (the pointer router runs before Update):
//   frame              | pointer step          | Update
//   press on the tool  | OnMouseDown: grab     | follows; trigger collider on, enableTutorial
//                      | offset, held, pick-up |   raised (first held frame only)
//                      | sound                 |
//   held               | -                     | follows the pointer, keeps the grab offset
//   release            | OnMouseUp: not held   | rest pose; trigger collider off (its contacts end
//                      |                       |   at once), disableTutorial raised (once)
// Both branches write the z of local position and local scale as 0 every frame; the held
// rotation is set as a local rotation, the rest rotation as a world rotation.
//
// Finger plan: Carry. Press the tool's box, bring its contact point (the TriggerScript in it) onto
// what that point looks for; the procedures on the tool narrow that (CarryRule).
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::game {

class Dragger : public engine::Component, public FingerPlanSource {
 public:
  static void Describe(engine::TypeInfo<Dragger>& t);
  FingerPlan PlanFinger() const override;

  void EnableTool();
  void DisableTool();
  void EnableTriggerAndTutorial();
  void DisableTriggerAndTutorial();

  void Awake() override;
  void Update() override;
  void OnMouseDown() override;
  void OnMouseUp() override;

 private:
  engine::Ref<engine::Collider2D> triggerCollider;
  float localRotationOnDrag = 0;
  float localScaleOnDrag = 1.2f;
  float startPosX = 0;
  float startPosY = 0;
  float startRotation = 0;
  float startScale = 0;
  engine::Vec2 localStartPosition{};

 public:
  bool pressed = false;
  engine::Event enableTutorial;
  engine::Event disableTutorial;

 private:
  void RestPose();
  // The box collider on the tool's own object that the player presses (not the trigger).
  engine::BoxCollider2D* PressArea() const;
};

}  // namespace heelwell::game
