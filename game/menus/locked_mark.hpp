#pragma once
// Shows a mark (a lock over a level button) while its button is not interactable and hides it
// while it is; the level locking sets the buttons, this keeps their look in step.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class LockedMark : public engine::Component {
 public:
  engine::Ref<engine::Button> button;        // null: the Button on this object
  engine::Ref<engine::GameObject> mark;      // shown while the button is locked
  engine::Ref<engine::GameObject> openMark;  // optional: shown while it is not (the number)

  static void Describe(engine::TypeInfo<LockedMark>& t);
  // Also on activation: a panel opened this frame shows the right look in its first picture.
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Apply();
};

}  // namespace heelwell::game
