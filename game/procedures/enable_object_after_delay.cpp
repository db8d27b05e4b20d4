/*
 * Swaps one object for another after a delay: Start schedules Activate by name, and Activate does
 * the swap; two marker components are registered alongside.
 */
#include "game/procedures/enable_object_after_delay.hpp"

#include "engine/core/world.hpp"

namespace heelwell::game {

void EnableObjectAfterDelay::Describe(engine::TypeInfo<EnableObjectAfterDelay>& t) {
  t.Field("objectToEnable", &EnableObjectAfterDelay::objectToEnable)
      .Field("objectToDestroy", &EnableObjectAfterDelay::objectToDestroy)
      .Field("delay", &EnableObjectAfterDelay::delay, engine::AtLeast(0))
      .Method("Activate", &EnableObjectAfterDelay::Activate);
}

static const engine::Registrar<EnableObjectAfterDelay> kRegisterDelayed("EnableObjectAfterDelay");
static const engine::Registrar<LaserTool> kRegisterLaserTool("LaserTool");
static const engine::Registrar<ToolDragScript> kRegisterToolDragScript("ToolDragScript");

void EnableObjectAfterDelay::Start() {
  // The string matches the name given to Activate in Describe, so rename both together.
  Invoke("Activate", delay);
}

// Either reference may be empty; its half is skipped and the other still happens.
void EnableObjectAfterDelay::Activate() {
  if (engine::GameObject* go = objectToDestroy.Get()) world().Destroy(go);
  if (engine::GameObject* go = objectToEnable.Get()) go->SetActive(true);
}

}  // namespace heelwell::game
