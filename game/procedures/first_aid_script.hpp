#pragma once
// The bandage procedure: a fresh bandage tool is made for every wound from an authored template.
// Dragged onto a wound, the tool is used up and the wound shows its bandage; some time later the
// wound is done (an effect, the wound goes with its bandage) and the next tool is made.
//
// States, cycling until no wound is left:
//   tool out    isBandageOn false: a bandage tool (child of this object, pulsing) waits; a contact
//               with any object of its detector's tag -> ReachedScar: tool destroyed, arrows
//               hidden and pulse started, the wound's first child (the bandage) shown, splat
//   bandage on  isBandageOn true: no tool exists; tempTime runs down from timeToRemoveBandage
//               (game time). At 0: effect at the wound, the wound destroyed, then either the
//               procedure completes (last wound) or a new tool is made and the tool-complete
//               sound plays
// The template is positioned before it is activated, so its draggable tool takes the spawn
// position as its rest pose.
//
// Finger plan: each bandage tool's plain Carry onto a wound of its detector's tag.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/particle_effect.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class FirstAidScript : public engine::Component, public ToolHints<FirstAidScript> {
  friend class ToolHints<FirstAidScript>;

 public:
  // Fields in declared order.
  engine::Ref<engine::GameObject> toolToSpawn;
  engine::Vec3 localSpawnPosition{};
  std::vector<engine::Ref<engine::GameObject>> objectives;
  float timeToRemoveBandage = 0;
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestroyOnCompletion;
  engine::Ref<engine::ParticleEffect> successParticle;

 private:
  engine::Ref<engine::GameObject> clone;
  engine::Ref<engine::GameObject> scar;
  float tempTime = 0;
  bool isBandageOn = false;
  engine::Ref<TriggerScript> ts;

 public:
  engine::Ref<engine::GameObject> toolToAnimate;  // the current bandage tool, set by CreateTool
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};  // recorded from the first tool only

 public:
  static void Describe(engine::TypeInfo<FirstAidScript>& t);

  // Makes the next bandage tool at localSpawnPosition and starts its pulse.
  void CreateTool();
  // Puts the bandage on `wound`.
  void ReachedScar(engine::GameObject* wound);

  void Awake() override;
  void Update() override;

 private:
  void TaskCompleted();
};

}  // namespace heelwell::game
