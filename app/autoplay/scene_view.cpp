/*
 * Flattens the live scene into three lists by a depth-first walk from the root objects, parents
 * before their children. The lists hold raw pointers and are rebuilt by each gather, while the
 * per-type cast results are kept between gathers.
 */
#include "app/autoplay/scene_view.hpp"

#include "engine/core/world.hpp"

namespace heelwell::app::autoplay {

game::FingerPlan PlanOf(const engine::Component* component) {
  const auto* source = dynamic_cast<const game::FingerPlanSource*>(component);
  return source ? source->PlanFinger() : game::FingerPlan{};
}

void SceneView::Gather(engine::World& world) {
  objects.clear();
  planSources.clear();
  buttons.clear();
  for (engine::GameObject* root : world.RootObjects()) Walk(*root);
}

bool SceneView::GivesPlans(const engine::Component& c) {
  const engine::TypeDesc* type = &c.type();
  auto it = givesPlans_.find(type);
  // One cast settles the answer for every later component with the same descriptor.
  if (it == givesPlans_.end())
    it =
        givesPlans_.emplace(type, dynamic_cast<const game::FingerPlanSource*>(&c) != nullptr).first;
  return it->second;
}

void SceneView::Walk(engine::GameObject& go) {
  // Returning here skips the whole subtree, not just this object.
  if (!go.activeInHierarchy() || go.markedForDestroy()) return;
  objects.push_back(&go);
  static const engine::TypeDesc& button = engine::TypeRegistry::Of<engine::Button>();
  for (const auto& c : go.components()) {
    if (!c->enabled()) continue;
    // Matches the exact descriptor, so a button never reaches the plan check.
    if (&c->type() == &button)
      buttons.push_back(static_cast<engine::Button*>(c.get()));
    else if (GivesPlans(*c))
      planSources.push_back({c.get(), dynamic_cast<const game::FingerPlanSource*>(c.get())});
  }
  for (engine::GameObject* child : go.children()) Walk(*child);
}

}  // namespace heelwell::app::autoplay
