#pragma once
// Shows or hides an object from a button or an animation event (a panel's close button, the
// splash's privacy notice), for the panels that no controller takes down itself.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class ObjectSwitch : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;  // null: this object

  static void Describe(engine::TypeInfo<ObjectSwitch>& t);
  void Activate();
  void Deactivate();

 private:
  void Set(bool active);
};

}  // namespace heelwell::game
