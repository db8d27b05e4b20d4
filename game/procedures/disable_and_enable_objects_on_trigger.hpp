#pragma once
// A one-touch procedure: the first contact of the tool with any object of the detector's tag
// shows one set of objects, hides another, plays the tool's sound and completes, all in that frame.
//
// Completion, in order: the tray goes, the objects to destroy are destroyed, then either the
// arrows go and the pulse starts and the task is reported (the component's parent), or, handing
// over, the tool is destroyed and the next tool shown. The touched object itself is not changed.
//
// Finger plan: the tool's plain Carry onto any object of the detector's tag.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/procedures/tool_hints.hpp"

namespace heelwell::game {

class TriggerScript;

class DisableAndEnableObjectsOnTrigger : public engine::Component,
                                         public ToolHints<DisableAndEnableObjectsOnTrigger> {
  friend class ToolHints<DisableAndEnableObjectsOnTrigger>;

 public:
  // Fields in declared order.
  std::vector<engine::Ref<engine::GameObject>> enableGameObjects;
  std::vector<engine::Ref<engine::GameObject>> disableGameObjects;

 private:
  engine::Ref<TriggerScript> ts;

 public:
  engine::Ref<engine::GameObject> tray;
  bool enableNextTool = false;
  engine::Ref<engine::GameObject> nextTool;
  std::vector<engine::Ref<engine::GameObject>> objectsToDestoyWhenDone;
  engine::Ref<engine::GameObject> toolToAnimate;

 private:
  engine::Vec3 toolScaleOriginal{1, 1, 1};

 public:
  std::vector<engine::Ref<engine::GameObject>> tutorialArrows;

  static void Describe(engine::TypeInfo<DisableAndEnableObjectsOnTrigger>& t);

  void TaskCompleted();

  void Awake() override;
  void Update() override;
};

}  // namespace heelwell::game
