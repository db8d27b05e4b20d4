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
// Tap mode (the player's setting, game/state/settings_keys.hpp): the tool follows no finger.
//   idle     a press on the tool takes it: lifted in place (pick-up sound), trigger collider off
//   taken    the next press (not on the interface, not on another tool, which takes the turn)
//            brings the tool there, its contact point under the finger, when it is not placed
//            yet or the press is on another target; a press on the unplaced tool puts it back.
//            Any press then works: the trigger collider is on while the finger holds anywhere
//   release  after a press that brought the tool: the trigger stays on a few frames (a tool that
//            acts on touch acts) and the tool waits, placed; after a short press that did not
//            bring it (one more tap): the tool works on its own until its contact ends (the
//            target is done) and waits again; after a longer hold: it waits
// DisableTool ends tap mode's state too: the tool goes back to idle.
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
  void OnDisable() override { tap_ = TapState::Idle; }
  // Lets go of the tool, held or taken: it goes back to its place in the next frame.
  void Drop() {
    pressed = false;
    tap_ = TapState::Idle;
  }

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
  enum class TapState { Idle, Taken, Pressing, Running };
  TapState tap_ = TapState::Idle;
  bool placed_ = false;          // taken and brought onto a spot (not at its rest place)
  bool brought_ = false;         // the press being held brought the tool
  bool takenThisFrame_ = false;  // the press that took the tool is not also a press on a target
  int tapFrames_ = 0;            // frames of the current press, or of the linger after it
  int lingerFrames_ = 0;         // frames the trigger stays on after a press that brought the tool
  bool touched_ = false;         // running: the contact point has touched a target
  engine::Vec2 placedAt_{};      // local position while placed

  bool TapMode() const;
  void TapUpdate();
  void TapPress();
  void TakenPose();
  void BringContactTo(engine::Vec2 point);
  // The target under a world point that the contact point is not touching already, if any.
  const engine::GameObject* OtherTargetAt(engine::Vec2 point);

  void RestPose();
  // The box collider on the tool's own object that the player presses (not the trigger).
  engine::BoxCollider2D* PressArea() const;
};

}  // namespace heelwell::game
