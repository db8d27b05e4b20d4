/*
 * Physics callbacks store the latest matching contact, and procedures poll it through
 * GetTriggerObject. Both callbacks compare against the current triggerTag, so the moment a caller
 * changes the tag decides which contact can still be ended.
 */
#include "game/procedures/trigger_script.hpp"

#include "engine/physics2d/collider2d.hpp"

namespace heelwell::game {

using engine::GameObject;

void TriggerScript::Describe(engine::TypeInfo<TriggerScript>& t) {
  t.Field("inTrigger", &TriggerScript::inTrigger)
      .Field("triggerTag", &TriggerScript::triggerTag)
      .Field("particleEffect", &TriggerScript::particleEffect)
      .Method("ChangeTagToFind", &TriggerScript::ChangeTagToFind);
}

GameObject* TriggerScript::GetTriggerObject() const {
  if (!inTrigger) return nullptr;
  GameObject* target = go.Get();
  // Destruction is carried out at the end of the frame; to the game the target is gone already.
  if (!target || target->markedForDestroy()) return nullptr;
  return target;
}

// Leaves inTrigger and the stored object alone: a contact made under the old tag stays reported
// until a matching exit clears it or a new contact replaces it.
void TriggerScript::ChangeTagToFind(const std::string& tagName) {
  triggerTag = tagName;
}

void TriggerScript::OnTriggerStay2D(engine::Collider2D& other) {
  GameObject& touched = other.gameObject();
  if (!touched.CompareTag(triggerTag)) return;
  // With several matching objects in touch, the last one reported wins.
  go = &touched;
  inTrigger = true;
  if (GameObject* effect = particleEffect.Get()) effect->SetActive(true);
}

void TriggerScript::OnTriggerExit2D(engine::Collider2D& other) {
  if (!other.gameObject().CompareTag(triggerTag)) return;
  inTrigger = false;
  if (GameObject* effect = particleEffect.Get()) effect->SetActive(false);
}

namespace {
const engine::Registrar<TriggerScript> kRegister("TriggerScript");
}  // namespace

}  // namespace heelwell::game
