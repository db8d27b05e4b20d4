#pragma once
// Chains steps by time: a fixed time after it starts, destroys one object and activates another.
// LaserTool and ToolDragScript mark tool objects of the content and have no behaviour.
#include "engine/core/game_object.hpp"

namespace heelwell::game {

class EnableObjectAfterDelay : public engine::Component {
 public:
  static void Describe(engine::TypeInfo<EnableObjectAfterDelay>& t);
  void Start() override;

 private:
  void Activate();
  engine::Ref<engine::GameObject> objectToEnable;
  engine::Ref<engine::GameObject> objectToDestroy;
  float delay = 0;  // game seconds, counted from Start
};

class LaserTool : public engine::Component {};
class ToolDragScript : public engine::Component {};

}  // namespace heelwell::game
