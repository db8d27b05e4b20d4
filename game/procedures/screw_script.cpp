/*
 * Lets a dragged screw fill one hole and then vanish. Each frame Update asks the detector for a
 * touched object and the manager whether that object is still an open hole. If so, it shows the
 * hole's own screw, reports the hole and switches this object off. The manager's list of open
 * holes is the only record of progress, and NarrowCarry hands the same list to the finger plan.
 */
#include "game/procedures/screw_script.hpp"

#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/screw_driver_manager.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<ScrewScript> kRegister("ScrewScript");

// Without a manager there are no holes to look at, and without a detector no tag to compare them
// with, so the check stops early in both cases. Empty hole entries are passed over here.
void CheckScrew(const ScrewScript& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  if (!c.GetComponent<Dragger>()) ctx.Missing("a Dragger on the screw (the player drags it)");
  if (!c.GetComponent<engine::BoxCollider2D>())
    ctx.Missing("a BoxCollider2D on the screw (the area pressed to pick it up)");
  const ScrewDriverManager* manager = c.screwDriverManager.Get();
  if (!manager) {
    ctx.Missing("screwDriverManager (the manager of the holes)");
    return;
  }
  const TriggerScript* detector = procedure::FindDetector(c.gameObject());
  if (!detector) return;
  for (const auto& ref : manager->rodScrews)
    if (const GameObject* hole = ref.Get(); hole && !hole->CompareTag(detector->tagToFind()))
      ctx.Error(Str("hole '", procedure::NameOf(*hole), "' is tagged '", hole->tag(),
                    "', the screw looks for '", detector->tagToFind(), "'"));
}

}  // namespace

void ScrewScript::Describe(engine::TypeInfo<ScrewScript>& t) {
  t.Field("screwDriverManager", &ScrewScript::screwDriverManager).Check(CheckScrew);
}

// Filled holes have already left the manager's list, so it needs no filtering here. Without a
// manager the plan gets an empty list.
void ScrewScript::NarrowCarry(FingerPlan& plan) const {
  const ScrewDriverManager* manager = screwDriverManager.Get();
  plan.ListTargets(manager ? std::span<const engine::Ref<GameObject>>(manager->rodScrews)
                           : std::span<const engine::Ref<GameObject>>());
}

void ScrewScript::Start() {
  ts = procedure::FindDetector(gameObject());
}

void ScrewScript::Update() {
  TriggerScript* detector = ts.Get();
  GameObject* hole = detector ? detector->GetTriggerObject() : nullptr;
  if (!hole) return;
  ScrewDriverManager* manager = screwDriverManager.Get();
  if (!manager || !manager->IsOpen(hole)) return;  // filled already, or another tagged object
  // The screw seen in the hole is the hole's own child, not this object. A hole without that child
  // still counts as filled.
  if (GameObject* inPlace = hole->Child(ScrewDriverManager::kScrewInPlaceChild))
    inPlace->SetActive(true);
  // Taking the hole off the list makes IsOpen refuse it to the next screw. For the last open hole
  // this call also swaps the trays.
  manager->ScewReached(hole);
  if (auto* box = GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
  gameObject().SetActive(false);
  procedure::PlayToolSound(gameObject());
}

}  // namespace heelwell::game
