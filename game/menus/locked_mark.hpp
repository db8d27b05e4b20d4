#pragma once
// Shows a mark (a lock over a level button) while its button is not interactable and hides it
// while it is; the level locking sets the buttons, this keeps their look in step. A tap on the
// locked button shakes it: a short sideways wobble that dies away and leaves it where it was.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class LockedMark : public engine::Component {
 public:
  engine::Ref<engine::Button> button;        // null: the Button on this object
  engine::Ref<engine::GameObject> mark;      // shown while the button is locked
  engine::Ref<engine::GameObject> openMark;  // optional: shown while it is not (the number)

  static constexpr float kShakeSeconds = 0.4f;
  static constexpr float kShakeAmplitude = 18;  // canvas pixels
  static constexpr float kShakeWobbles = 4;     // sideways swings in the shake

  static void Describe(engine::TypeInfo<LockedMark>& t);
  // Also on activation: a panel opened this frame shows the right look in its first picture.
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  // Starts the shake (again from its beginning when one is running).
  void Shake();
  bool shaking() const { return shaking_; }

 private:
  void MoveX(float x);
  void Apply();
  void StopShake();

  bool shaking_ = false;
  float shakeTime_ = 0;  // seconds into the shake
  float restX_ = 0;      // the object's own local x, put back when the shake ends
};

}  // namespace heelwell::game
