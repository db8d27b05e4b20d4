#pragma once
// The vein connection procedure: the tool's first contact takes hold of one end of the cut vein,
// the second contact, with the other end, shows the joined vein and completes.
//
// States:
//   waiting   a contact: holding; the effect shows, the touched end's box collider goes off (its
//             contact ends and it is not reported again), the first arrow is destroyed, the
//             second tutorial shows, splat
//   holding   isHoldingVein true; releasing the tool changes nothing. A contact with any object
//             of the detector's tag: the effect and the second tutorial go, the vein shows, the
//             procedure completes, then the foot-open sound plays
//   done      the tool goes at the end of the frame, directly (hand-over) or with the task
//
// Finger plan: the plain Carry onto each end of the vein (a reached end loses its collider).
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class VeinConnectionTool : public engine::Component, public ToolHints<VeinConnectionTool> {
  friend class ToolHints<VeinConnectionTool>;

  // Fields in declared order.
  engine::Ref<TriggerScript> ts;

 public:
  engine::Ref<engine::GameObject> effectParticle;
  engine::Ref<engine::GameObject> vein;

 private:
  bool isHoldingVein = false;

 public:
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  engine::Ref<engine::GameObject> tray;
  engine::Ref<engine::GameObject> toolToAnimate;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};

 public:
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;
  engine::Ref<engine::GameObject> secondTutorial;

  static void Describe(engine::TypeInfo<VeinConnectionTool>& t);

  // Tray away, then the hand-over or the report (the component's parent).
  void TaskCompleted();

  void Awake() override;
  void Update() override;
};

}  // namespace heelwell::game
