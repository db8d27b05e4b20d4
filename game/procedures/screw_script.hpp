#pragma once
// A draggable screw of the screw procedure: brought onto a hole that is still open, it shows the
// screw in that hole, tells the manager and disappears (with its placing sound, if it has one).
// Over a filled hole it does nothing and goes back to the tray when let go.
//
// Finger plan: carry the screw onto one of the manager's holes that are still open.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::game {

class ScrewDriverManager;
class TriggerScript;

class ScrewScript : public engine::Component, public CarryRule {
  // Fields in declared order.
  engine::Ref<TriggerScript> ts;

 public:
  engine::Ref<ScrewDriverManager> screwDriverManager;

  static void Describe(engine::TypeInfo<ScrewScript>& t);
  void NarrowCarry(FingerPlan& plan) const override;
  void Start() override;
  void Update() override;
};

}  // namespace heelwell::game
