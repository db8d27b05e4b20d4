#pragma once
// Everything the autoplay looks at in one frame, gathered in one walk over the live objects: the
// objects, the components that say how a finger completes them (their finger plans) and the
// buttons.
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/ui/widgets.hpp"
#include "game/procedures/finger_plan.hpp"

namespace heelwell::engine {
class World;
}

namespace heelwell::app::autoplay {

struct PlanSource {
  engine::Component* component;
  const game::FingerPlanSource* source;
};

// The plan of a component that gives one; a plan of no action otherwise (or for null).
game::FingerPlan PlanOf(const engine::Component* component);

class SceneView {
 public:
  std::vector<engine::GameObject*> objects;  // active, in hierarchy order
  std::vector<PlanSource> planSources;       // enabled, in hierarchy order
  std::vector<engine::Button*> buttons;      // enabled

  void Gather(engine::World& world);

 private:
  void Walk(engine::GameObject& go);
  bool GivesPlans(const engine::Component& c);

  // Whether a component type gives finger plans, learnt at its first sight: the walk runs every
  // frame over the whole scene, so it compares type descriptors instead of casting.
  std::unordered_map<const engine::TypeDesc*, bool> givesPlans_;
};

}  // namespace heelwell::app::autoplay
