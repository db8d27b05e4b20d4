/*
 * Registers Activate and Deactivate by name so that authored events can call them; both end in
 * Set, which picks the object anew on each call.
 */
#include "game/menus/object_switch.hpp"

#include "engine/core/world.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<ObjectSwitch> kRegister("ObjectSwitch");
}  // namespace

void ObjectSwitch::Describe(engine::TypeInfo<ObjectSwitch>& t) {
  t.Field("target", &ObjectSwitch::target)
      .Method("Activate", &ObjectSwitch::Activate)
      .Method("Deactivate", &ObjectSwitch::Deactivate);
}

void ObjectSwitch::Set(bool active) {
  // Without a target, Deactivate hides the very object that carries this component.
  engine::GameObject* go = target ? target.Get() : &gameObject();
  if (go) go->SetActive(active);
}

void ObjectSwitch::Activate() {
  Set(true);
}

void ObjectSwitch::Deactivate() {
  Set(false);
}

}  // namespace heelwell::game
