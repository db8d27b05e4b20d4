/*
 * Keeps two marks in step with a button and plays a short wobble on demand. LateUpdate copies the
 * button's state to the marks after the Updates, so a change made there shows in the same frame.
 * Shake only sets the timer going; Update moves the object, and StopShake, reached at the end or
 * on disable, puts x back.
 */
#include "game/menus/locked_mark.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/world.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<LockedMark> kRegister("LockedMark");
}  // namespace

void LockedMark::Describe(engine::TypeInfo<LockedMark>& t) {
  t.Field("button", &LockedMark::button)
      .Field("mark", &LockedMark::mark)
      .Field("openMark", &LockedMark::openMark)
      .Check([](const LockedMark& m, engine::CheckContext& ctx) {
        if (!m.button && !m.GetComponent<engine::Button>()) ctx.Missing("button (a Button)");
        if (!m.mark) ctx.Missing("mark (shown while the button is locked)");
      });
}

void LockedMark::OnEnable() {
  Apply();
}

void LockedMark::OnDisable() {
  StopShake();
}

void LockedMark::Shake() {
  if (world().reducedMotion) return;  // the lock on the button shows why without the wobble
  // The rest position is taken from a still object only: saving the displaced x of a running shake
  // would let repeated taps push the object away.
  if (!shaking_) restX_ = transform().localPosition().x;
  shaking_ = true;
  shakeTime_ = 0;
}

void LockedMark::Update() {
  if (!shaking_) return;
  shakeTime_ += world().time().deltaTime;
  if (shakeTime_ >= kShakeSeconds) {
    StopShake();
    return;
  }
  // The swing fades as done goes from 0 to 1: at 0.025 s done is 0.0625, the sine is 1 and the
  // offset is 18 * 0.9375 = 16.875 pixels.
  const float done = shakeTime_ / kShakeSeconds;
  const float swing = std::sin(done * kShakeWobbles * 2 * std::numbers::pi_v<float>);
  MoveX(restX_ + kShakeAmplitude * (1 - done) * swing);
}

void LockedMark::StopShake() {
  if (!shaking_) return;
  shaking_ = false;
  MoveX(restX_);
}

void LockedMark::MoveX(float x) {
  engine::Vec3 p = transform().localPosition();
  p.x = x;
  transform().SetLocalPosition(p);
}

void LockedMark::LateUpdate() {
  Apply();
}

void LockedMark::Apply() {
  const engine::Button* b = button ? button.Get() : GetComponent<engine::Button>();
  if (!b) return;
  const bool locked = !b->interactable;
  if (engine::GameObject* go = mark.Get(); go && go->activeSelf() != locked) go->SetActive(locked);
  if (engine::GameObject* go = openMark.Get(); go && go->activeSelf() == locked)
    go->SetActive(!locked);
}

}  // namespace heelwell::game
