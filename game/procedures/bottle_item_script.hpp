#pragma once
// A shelf item of the liquid mixing mini-game: while it is over the bottle it offers itself to
// the mini-game every frame (the mini-game accepts it at most once).
//
// Finger plan: carry the item into the bottle, and only the item the recipe asks for next.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::game {

class LiquidMakingManager;
class TriggerScript;

class BottleItemScript : public engine::Component, public CarryRule {
 public:
  // Fields in declared order.
  int32_t itemIndex = 0;  // the item's shelf index, 0 to 5
  engine::Ref<LiquidMakingManager> liquidMakingManager;

 private:
  engine::Ref<TriggerScript> ts;  // senses the bottle

 public:
  static void Describe(engine::TypeInfo<BottleItemScript>& t);
  void NarrowCarry(FingerPlan& plan) const override;
  void Awake() override;
  void Update() override;
};

}  // namespace heelwell::game
