/*
 * Opens an object by one of two routes, chosen by openWith, both ending in Open. Start first sets
 * the tray to suit the route. With the magnifier, Update polls the detector's contact; with a tap,
 * OnMouseDown opens at once, then also destroys the listed objects and plays the tool sound.
 * PlanFinger fills in a plan for the tap route alone.
 */
#include "game/procedures/tap_to_open_object.hpp"

#include "engine/core/world.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

const engine::EnumDesc& DescribeEnum(TapToOpenObject::OpenWith*) {
  static const engine::EnumDesc d{"OpenWith", {{"tap", 0}, {"magnifier", 1}}};
  return d;
}

void TapToOpenObject::Describe(engine::TypeInfo<TapToOpenObject>& t) {
  t.Field("triggerScript", &TapToOpenObject::triggerScript)
      .Field("openWith", &TapToOpenObject::openWith)
      .Field("enableObject", &TapToOpenObject::enableObject)
      .Field("tray", &TapToOpenObject::tray)
      .Field("trayOverrideActiveState", &TapToOpenObject::trayOverrideActiveState)
      .Field("objectsToDestoyWhenDone", &TapToOpenObject::objectsToDestoyWhenDone)
      .Field("tutorial", &TapToOpenObject::tutorial)
      .Check([](const TapToOpenObject& c, engine::CheckContext& ctx) {
        if (!c.tutorial.WasSet()) ctx.Missing("tutorial (the hint shown until the object opens)");
        if (c.openWith == OpenWith::magnifier) {
          if (!c.triggerScript.WasSet()) ctx.Missing("triggerScript (the magnifier's detector)");
          if (!c.tray.WasSet()) ctx.Missing("tray (the magnifier's tool tray)");
        }
      });
}

static const engine::Registrar<TapToOpenObject> kRegisterTapToOpen("TapToOpenObject");

FingerPlan TapToOpenObject::PlanFinger() const {
  FingerPlan plan;
  if (openWith != OpenWith::tap) return plan;
  plan.action = FingerAction::Tap;
  // The first enabled collider in component order becomes the place to press; with none enabled
  // the plan is still a Tap, but press keeps its default.
  for (const auto& c : gameObject().components())
    if (auto* col = dynamic_cast<engine::Collider2D*>(c.get()); col && col->enabled()) {
      plan.press = col;
      break;
    }
  return plan;
}

void TapToOpenObject::Start() {
  if (openWith == OpenWith::magnifier)
    procedure::SetActive(tray, true);
  else
    procedure::SetActive(tray, false);
  // Comes last so that it wins over the route: a tap object with the override set has its tray
  // hidden, then shown again.
  if (trayOverrideActiveState) procedure::SetActive(tray, true);
}

void TapToOpenObject::Update() {
  if (openWith != OpenWith::magnifier) return;
  TriggerScript* detector = triggerScript.Get();
  if (!detector) return;
  // Repeated in every Update before the contact is read, so a detector object that was switched
  // off is active again when it is asked.
  detector->gameObject().SetActive(true);
  if (!detector->GetTriggerObject()) return;
  Open();
}

void TapToOpenObject::OnMouseDown() {
  if (openWith != OpenWith::tap) return;
  Open();
  procedure::DestroyAll(objectsToDestoyWhenDone);
  procedure::PlayToolSound(gameObject());
}

void TapToOpenObject::Open() {
  procedure::SetActive(tutorial, false);
  gameObject().SetActive(false);
  procedure::SetActive(enableObject, true);
  // The tray goes even when trayOverrideActiveState had it shown.
  procedure::SetActive(tray, false);
}

}  // namespace heelwell::game
