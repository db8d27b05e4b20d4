/*
 * Gives the tool procedures small steps on authored object references, plus the checks that report
 * faulty content. The steps tolerate references that resolve to null, so optional fields can be
 * passed straight in. Nothing is cached here: the sound player and the level controller are looked
 * up at each call, and a scene without them skips the step. The checks only read the objects and
 * add their findings to the CheckContext.
 */
#include "game/procedures/procedure_steps.hpp"

#include <algorithm>

#include "engine/anim/tween.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/audio/sound_script.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game::procedure {

using engine::GameObject;
using engine::Ref;

TriggerScript* FindDetector(const GameObject& owner) {
  return owner.GetComponentInChildren<TriggerScript>();
}

GameSoundsManager* Sounds() {
  return GameSoundsManager::Play.Get();
}

void ReportTask(GameObject* go) {
  if (GameManager* gm = GameManager::instance.Get()) gm->TaskCompeleted(go);
}

void SetActive(const Ref<GameObject>& object, bool active) {
  if (GameObject* go = object.Get()) go->SetActive(active);
}

void SetAllActive(const std::vector<Ref<GameObject>>& objects, bool active) {
  for (const auto& o : objects) SetActive(o, active);
}

// The list keeps its entries; callers that go on using it must expect references to destroyed
// objects.
void DestroyAll(const std::vector<Ref<GameObject>>& objects) {
  for (const auto& o : objects)
    if (GameObject* go = o.Get()) go->world().Destroy(go);
}

void RemoveFrom(std::vector<Ref<GameObject>>& list, const GameObject* target) {
  // Compares resolved pointers and takes out the first match only, so an object listed twice stays
  // listed once.
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const Ref<GameObject>& r) { return r.Get() == target; });
  if (it != list.end()) list.erase(it);
}

bool Contains(const std::vector<Ref<GameObject>>& list, const GameObject* target) {
  // Without the null test an empty entry would equal a null target and count as a hit.
  return target && std::any_of(list.begin(), list.end(),
                               [&](const Ref<GameObject>& r) { return r.Get() == target; });
}

void PlayToolSound(const GameObject& owner) {
  if (SoundScript* sound = owner.GetComponent<SoundScript>()) sound->PlaySound();
}

namespace {
// As FindDetector will see it once the tool is active: the tool's own active state aside.
bool HasDetector(const GameObject& go) {
  if (go.GetComponent<TriggerScript>()) return true;
  // An inactive child closes off its whole branch, even if a detector further down is active
  // itself.
  for (const GameObject* child : go.children())
    if (child->activeSelf() && HasDetector(*child)) return true;
  return false;
}
}  // namespace

void CheckDetector(const engine::Component& c, engine::CheckContext& ctx) {
  if (!HasDetector(c.gameObject()))
    ctx.Missing("a TriggerScript on the tool or an active child (the tool's contact point)");
}

void CheckPulse(const Ref<GameObject>& toolToAnimate, bool required, engine::CheckContext& ctx) {
  const GameObject* picture = toolToAnimate.Get();
  // An unset picture is a finding only where it is required, but a picture that is set needs its
  // Tween either way.
  if (!picture) {
    if (required) ctx.Missing("toolToAnimate (the tool picture that pulses)");
    return;
  }
  if (!picture->GetComponent<engine::Tween>())
    ctx.Missing(engine::Str("a Tween on toolToAnimate '", NameOf(*picture), "' (the hint pulse)"));
}

void CheckNoEmptyEntries(const std::vector<Ref<GameObject>>& list, const std::string& field,
                         engine::CheckContext& ctx) {
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i].Get()) ctx.Error(engine::Str(field, " entry ", i, " is empty"));
}

// Walks depth first, parent before children, inactive objects included, and appends to `out`
// without clearing it.
void CollectTagged(const GameObject& root, const std::string& tag,
                   std::vector<const GameObject*>& out) {
  if (root.CompareTag(tag)) out.push_back(&root);
  for (const GameObject* child : root.children()) CollectTagged(*child, tag, out);
}

std::string NameOf(const GameObject& go) {
  return go.Path();
}

}  // namespace heelwell::game::procedure
