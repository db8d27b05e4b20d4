/*
 * Offers a shelf item to the mixing mini-game for as long as the item's detector reports a
 * contact. Awake finds the detector, and Update passes the item's index to the manager, leaving
 * order and repeats to it. The finger plan reads the manager's `sequence`, so only the item at its
 * front is suggested.
 */
#include "game/procedures/bottle_item_script.hpp"

#include "engine/util/log.hpp"
#include "game/procedures/liquid_making_manager.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

namespace {

const engine::Registrar<BottleItemScript> kRegister("BottleItemScript");

void CheckBottleItem(const BottleItemScript& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  if (c.itemIndex < 0 || c.itemIndex >= LiquidMakingManager::kShelfItems)
    ctx.Error(engine::Str("itemIndex ", c.itemIndex, " is not a shelf index (0 to 5)"));
  if (!c.liquidMakingManager.Get()) ctx.Missing("liquidMakingManager (the mini-game)");
}

}  // namespace

void BottleItemScript::Describe(engine::TypeInfo<BottleItemScript>& t) {
  t.Field("itemIndex", &BottleItemScript::itemIndex)
      .Field("liquidMakingManager", &BottleItemScript::liquidMakingManager)
      .Check(CheckBottleItem);
}

void BottleItemScript::NarrowCarry(FingerPlan& plan) const {
  const LiquidMakingManager* m = liquidMakingManager.Get();
  // The empty test must come before front(), which needs an entry. With a sequence of 4 then 1,
  // only item 4 keeps its press.
  if (!m || m->sequence.empty() || m->sequence.front() != itemIndex) plan.press = nullptr;
}

void BottleItemScript::Awake() {
  ts = procedure::FindDetector(gameObject());
}

void BottleItemScript::Update() {
  TriggerScript* detector = ts.Get();
  if (!detector || !detector->GetTriggerObject()) return;
  if (LiquidMakingManager* manager = liquidMakingManager.Get()) manager->AddItem(itemIndex);
}

}  // namespace heelwell::game
