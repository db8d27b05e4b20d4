#pragma once
// An object that opens once: by a tap on it, or when the magnifier tool is brought over it.
// Opening hides it and its hint and shows the object it reveals; completing the task is left to
// what that object does.
//
// Finger plan: Tap on it, when it opens with a tap (the magnifier is the magnifier tool's Carry).
#include <vector>

#include "engine/core/game_object.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::game {

class TriggerScript;

class TapToOpenObject : public engine::Component, public FingerPlanSource {
 public:
  enum class OpenWith : int32_t { tap = 0, magnifier = 1 };

  static void Describe(engine::TypeInfo<TapToOpenObject>& t);
  FingerPlan PlanFinger() const override;
  void Start() override;
  void Update() override;
  void OnMouseDown() override;
  OpenWith opensWith() const { return openWith; }

 private:
  void Open();

  engine::Ref<TriggerScript> triggerScript;
  OpenWith openWith = OpenWith::tap;
  engine::Ref<engine::GameObject> enableObject;
  engine::Ref<engine::GameObject> tray;
  bool trayOverrideActiveState = false;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestoyWhenDone;
  engine::Ref<engine::GameObject> tutorial;
};

const engine::EnumDesc& DescribeEnum(TapToOpenObject::OpenWith*);

}  // namespace heelwell::game
