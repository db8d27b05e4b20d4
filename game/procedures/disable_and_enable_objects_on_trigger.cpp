/*
 * Polls the detector each frame and, on a contact, switches two lists of objects and then finishes
 * the step. Awake has to run first, because it finds the detector that Update reads. TaskCompleted
 * is also registered as a method, so it can be called by name without any contact, in which case
 * the two lists are not switched.
 */
#include "game/procedures/disable_and_enable_objects_on_trigger.hpp"

#include "engine/core/world.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;

namespace {

const engine::Registrar<DisableAndEnableObjectsOnTrigger> kRegister(
    "DisableAndEnableObjectsOnTrigger");

void CheckDisableAndEnable(const DisableAndEnableObjectsOnTrigger& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  procedure::CheckPulse(c.toolToAnimate, true, ctx);
  // These two calls look for empty entries only in the lists that a contact switches, not in
  // objectsToDestoyWhenDone.
  procedure::CheckNoEmptyEntries(c.enableGameObjects, "enableGameObjects", ctx);
  procedure::CheckNoEmptyEntries(c.disableGameObjects, "disableGameObjects", ctx);
}

}  // namespace

void DisableAndEnableObjectsOnTrigger::Describe(
    engine::TypeInfo<DisableAndEnableObjectsOnTrigger>& t) {
  t.Field("enableGameObjects", &DisableAndEnableObjectsOnTrigger::enableGameObjects)
      .Field("disableGameObjects", &DisableAndEnableObjectsOnTrigger::disableGameObjects)
      .Field("tray", &DisableAndEnableObjectsOnTrigger::tray)
      .Field("enableNextTool", &DisableAndEnableObjectsOnTrigger::enableNextTool)
      .Field("nextTool", &DisableAndEnableObjectsOnTrigger::nextTool)
      .Field("objectsToDestoyWhenDone", &DisableAndEnableObjectsOnTrigger::objectsToDestoyWhenDone)
      .Field("toolToAnimate", &DisableAndEnableObjectsOnTrigger::toolToAnimate)
      .Field("tutorialArrows", &DisableAndEnableObjectsOnTrigger::tutorialArrows)
      .Method("TaskCompleted", &DisableAndEnableObjectsOnTrigger::TaskCompleted)
      .Method("EnableTutorials", &DisableAndEnableObjectsOnTrigger::EnableTutorials)
      .Method("DisableTutorials", &DisableAndEnableObjectsOnTrigger::DisableTutorials)
      .Check(CheckDisableAndEnable);
}

void DisableAndEnableObjectsOnTrigger::Awake() {
  ts = procedure::FindDetector(gameObject());
  RecordToolScale();
}

void DisableAndEnableObjectsOnTrigger::Update() {
  TriggerScript* detector = ts.Get();
  if (!detector || !detector->GetTriggerObject()) return;
  procedure::SetAllActive(enableGameObjects, true);
  // Hiding comes after showing, so an object named in both lists ends up hidden.
  procedure::SetAllActive(disableGameObjects, false);
  procedure::PlayToolSound(gameObject());
  TaskCompleted();
}

void DisableAndEnableObjectsOnTrigger::TaskCompleted() {
  procedure::SetActive(tray, false);
  procedure::DestroyAll(objectsToDestoyWhenDone);
  // The flag alone picks the ending. With it set, no task is reported here, even if nextTool is
  // empty.
  if (!enableNextTool) {
    DisableTutorials();
    procedure::ReportTask(gameObject().parent());
  } else {
    // The next line still reads nextTool, a member of this component, so this order relies on
    // Destroy leaving the component alive until the call returns.
    world().Destroy(&gameObject());
    procedure::SetActive(nextTool, true);
  }
}

}  // namespace heelwell::game
