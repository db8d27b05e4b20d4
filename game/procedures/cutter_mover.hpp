#pragma once
// The cutter: while the finger is down and moving anywhere on the screen, the cutter advances by
// a fixed velocity along its own axes until it reaches its goal height; then the authored event
// hands over (usually to TaskComplete). In tap mode (the player's setting) the finger need not
// move: the cutter advances while the finger holds anywhere, and each tap moves it a step.
//
// Finger plan: Rub, anywhere, until the cut is finished.
#include <vector>

#include "engine/core/game_object.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::game {

class CutterMover : public engine::Component, public FingerPlanSource {
 public:
  static void Describe(engine::TypeInfo<CutterMover>& t);
  FingerPlan PlanFinger() const override {
    FingerPlan plan;
    plan.action = FingerAction::Rub;
    plan.done = completed;
    return plan;
  }
  void Update() override;
  void TaskComplete();
  bool isCompleted() const { return completed; }

 private:
  engine::Vec3 oldMousePos{};
  // The velocity (world units a second, along the cutter's own axes) and the goal: the cut is
  // finished when the local y is at or below this y.
  engine::Vec3 targetPosition{};
  bool completed = false;
  engine::Event actionToPerformAfterDone;
  engine::Ref<engine::GameObject> nextObjectToEnable;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestroyWhenDone;
};

}  // namespace heelwell::game
