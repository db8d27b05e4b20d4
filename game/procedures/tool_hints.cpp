/*
 * Works the arrows and the pulse for the ToolHints carriers, which pass in their own fields, so no
 * state is kept here between calls.
 */
#include "game/procedures/tool_hints.hpp"

#include "engine/anim/tween.hpp"

namespace heelwell::game::tool_hints {

using engine::GameObject;

void SetArrowsActive(const std::vector<engine::Ref<GameObject>>& arrows, bool active) {
  for (const auto& arrow : arrows)
    if (GameObject* a = arrow.Get(); a && !a->markedForDestroy()) a->SetActive(active);
}

void SetPulse(const engine::Ref<GameObject>& picture, engine::Vec3 scale, bool play) {
  GameObject* go = picture.Get();
  if (!go) return;
  engine::Tween* pulse = go->GetComponent<engine::Tween>();
  if (play) {
    if (pulse) pulse->Play();
    return;
  }
  // Only the pause depends on the tween: a picture without one still gets its scale put back.
  if (pulse) pulse->Pause();
  // A pulse stopped halfway must not leave the tool enlarged or shrunk.
  go->transform().SetLocalScale(scale);
}

engine::Vec3 ScaleOf(const engine::Ref<GameObject>& picture) {
  const GameObject* go = picture.Get();
  return go ? go->transform().localScale() : engine::Vec3{1, 1, 1};
}

}  // namespace heelwell::game::tool_hints
