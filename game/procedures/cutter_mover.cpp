#include "game/procedures/cutter_mover.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/state/access_settings.hpp"

namespace heelwell::game {

void CutterMover::Describe(engine::TypeInfo<CutterMover>& t) {
  t.Field("targetPosition", &CutterMover::targetPosition)
      .Field("actionToPerformAfterDone", &CutterMover::actionToPerformAfterDone)
      .Field("nextObjectToEnable", &CutterMover::nextObjectToEnable)
      .Field("objectsToDestroyWhenDone", &CutterMover::objectsToDestroyWhenDone)
      .Method("TaskComplete", &CutterMover::TaskComplete)
      .Check([](const CutterMover& c, engine::CheckContext& ctx) {
        // A cutter that starts at or below its goal is allowed: its first movement finishes it.
        if (c.targetPosition.y >= 0)
          ctx.Error("targetPosition needs a negative y (the cutter moves down to it)");
      });
}

static const engine::Registrar<CutterMover> kRegisterCutterMover("CutterMover");

// Tap mode: how far one tap moves the cutter, as seconds of cutting.
constexpr float kTapStepSeconds = 0.25f;

void CutterMover::Update() {
  if (completed) return;
  engine::World& w = world();
  const engine::PointerInput& pointer = w.pointer();
  const engine::Vec3 mouse{pointer.screenPosition.x, pointer.screenPosition.y, 0};
  if (pointer.WentDown()) {
    oldMousePos = mouse;
    if (GameSoundsManager* sounds = procedure::Sounds()) sounds->CutSound();
  }
  if (!pointer.down) return;
  const bool taps = access::TapMode(w);
  const engine::Vec3 d = mouse - oldMousePos;
  // The finger has not moved (in tap mode a hold is enough).
  if (!taps && d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
  // One step of the velocity along the cutter's own (rotated) axes, in world units: a holder
  // drawn larger or smaller does not change the cutting speed. A tap counts while the game runs.
  engine::Transform& tr = transform();
  const float dt = taps && pointer.WentDown() && w.time().deltaTime > 0
                       ? w.time().deltaTime + kTapStepSeconds * w.time().timeScale
                       : w.time().deltaTime;
  const float r = tr.eulerAngles().z * engine::kDegToRad;
  const engine::Vec2 step{targetPosition.x * dt, targetPosition.y * dt};
  engine::Vec3 p = tr.position();
  p.x += step.x * std::cos(r) - step.y * std::sin(r);
  p.y += step.x * std::sin(r) + step.y * std::cos(r);
  p.z += targetPosition.z * dt;
  tr.SetPosition(p);
  oldMousePos = mouse;
  if (tr.localPosition().y <= targetPosition.y) {
    completed = true;
    actionToPerformAfterDone.Raise();
  }
}

void CutterMover::TaskComplete() {
  engine::Log::Info("Cutting Done");
  procedure::SetActive(nextObjectToEnable, true);
  procedure::DestroyAll(objectsToDestroyWhenDone);
}

}  // namespace heelwell::game
