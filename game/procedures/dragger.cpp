/*
 * Moves a tool by pointer in one of two modes, picked from a setting that Update reads again on
 * each call. In plain dragging the mouse callbacks record `pressed` and the grab offset, and
 * Update derives pose and trigger collider from them. In tap mode a press takes the tool, and
 * Update then runs a state machine over `tap_` that places it, switches the trigger and rewrites
 * `pressed`. Awake has to record the rest pose before RestPose runs, because going idle in either
 * mode restores it.
 */
#include "game/procedures/dragger.hpp"

#include <vector>

#include "engine/core/world.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/trigger_script.hpp"
#include "game/state/access_settings.hpp"

namespace heelwell::game {

using engine::Vec2;
using engine::Vec3;

namespace {
// Tap mode: a press this short (frames) is a tap; a press that brings the tool keeps its trigger
// on this long after the finger is lifted; a tool running on its own that has not touched a
// target by then stops.
constexpr int kTapFrames = 18;
constexpr int kLingerFrames = 3;
constexpr int kRunGraceFrames = 6;

// A collider can sit away from its object's origin, so the centre of its bounds is preferred:
// bounds starting at x 2 with width 4 give x 4. Without a collider the object's position stands
// in.
Vec2 CenterOf(const engine::GameObject& go) {
  if (const auto* col = go.GetComponent<engine::Collider2D>()) {
    const engine::Rect b = col->WorldBounds();
    return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
  }
  return go.transform().position().xy();
}
}  // namespace

void Dragger::Describe(engine::TypeInfo<Dragger>& t) {
  t.Field("triggerCollider", &Dragger::triggerCollider)
      .Field("localRotationOnDrag", &Dragger::localRotationOnDrag)
      .Field("localScaleOnDrag", &Dragger::localScaleOnDrag, engine::Above(0))
      .Field("pressed", &Dragger::pressed)
      .Field("enableTutorial", &Dragger::enableTutorial)
      .Field("disableTutorial", &Dragger::disableTutorial)
      .Method("EnableTool", &Dragger::EnableTool)
      .Method("DisableTool", &Dragger::DisableTool)
      .Method("EnableTriggerAndTutorial", &Dragger::EnableTriggerAndTutorial)
      .Method("DisableTriggerAndTutorial", &Dragger::DisableTriggerAndTutorial);
}

// The rest pose is whatever the tool has at this moment, so it must stand in its place before it
// wakes. Of the scale just x is kept, and RestPose writes it to y as well.
void Dragger::Awake() {
  const engine::Transform& t = transform();
  startRotation = t.localEulerAngles().z;
  startScale = t.localScale().x;
  localStartPosition = t.localPosition().xy();
}

// The trigger may be a box on this same object, so it is skipped by identity; null means the
// object has no other box.
engine::BoxCollider2D* Dragger::PressArea() const {
  for (engine::BoxCollider2D* box : gameObject().GetComponents<engine::BoxCollider2D>())
    if (box != triggerCollider.Get()) return box;
  return nullptr;
}

FingerPlan Dragger::PlanFinger() const {
  FingerPlan plan;
  plan.action = FingerAction::Carry;
  plan.tool = &gameObject();
  // TapUpdate also sets `pressed` while a tapped tool works, so the idle test is what limits
  // `held` to a tool that follows the finger.
  plan.held = pressed && tap_ == TapState::Idle;
  plan.taken = tap_ != TapState::Idle;
  plan.running = tap_ == TapState::Running;
  // The first box on the tool is what a finger takes it up by.
  auto* box = gameObject().GetComponent<engine::BoxCollider2D>();
  plan.press = box && box->enabled() ? box : nullptr;
  if (const TriggerScript* ts = gameObject().GetComponentInChildren<TriggerScript>()) {
    plan.contact = &ts->gameObject();
    plan.touching = ts->GetTriggerObject() != nullptr;
    plan.targetTag = ts->tagToFind();
  }
  // The rules come last because they narrow a plan that must already be filled in.
  for (const CarryRule* rule : gameObject().GetComponents<CarryRule>()) rule->NarrowCarry(plan);
  return plan;
}

void Dragger::EnableTool() {
  if (engine::BoxCollider2D* area = PressArea()) area->SetEnabled(true);
}

// Switches the trigger off directly, so disableTutorial is not raised here, and a following Update
// finds the trigger already off and raises nothing either.
void Dragger::DisableTool() {
  pressed = false;
  tap_ = TapState::Idle;
  if (engine::Collider2D* trigger = triggerCollider.Get()) trigger->SetEnabled(false);
  RestPose();
  if (engine::BoxCollider2D* area = PressArea()) area->SetEnabled(false);
}

// Called again in each held frame; the enabled test lets the event through only on the change from
// off to on.
void Dragger::EnableTriggerAndTutorial() {
  engine::Collider2D* trigger = triggerCollider.Get();
  if (!trigger || trigger->enabled()) return;
  trigger->SetEnabled(true);
  enableTutorial.Raise();
}

void Dragger::DisableTriggerAndTutorial() {
  engine::Collider2D* trigger = triggerCollider.Get();
  if (!trigger || !trigger->enabled()) return;
  trigger->SetEnabled(false);
  disableTutorial.Raise();
}

void Dragger::RestPose() {
  engine::Transform& t = transform();
  t.SetEulerAngles({t.localEulerAngles().x, t.localEulerAngles().y, startRotation});
  t.SetLocalScale({startScale, startScale, 0});
  t.SetLocalPosition({localStartPosition.x, localStartPosition.y, 0});
}

void Dragger::Update() {
  if (TapMode()) return TapUpdate();
  // Clears what tap mode left behind, in case the setting is switched off while the tool is taken.
  tap_ = TapState::Idle;
  engine::Transform& t = transform();
  if (pressed) {
    const Vec2 p = engine::PointerWorldPosition(world());
    t.SetLocalPosition({p.x - startPosX, p.y - startPosY, 0});
    EnableTriggerAndTutorial();
    t.SetLocalEulerAngles({t.localEulerAngles().x, t.localEulerAngles().y, localRotationOnDrag});
    t.SetLocalScale({localScaleOnDrag, localScaleOnDrag, 0});
  } else {
    DisableTriggerAndTutorial();
    RestPose();
  }
}

void Dragger::OnMouseDown() {
  // Only a finger that touched down in this very frame picks the tool up.
  if (!world().pointer().WentDown()) return;
  if (TapMode()) {
    if (tap_ != TapState::Idle) return;  // a press on the taken tool is seen by its Update
    tap_ = TapState::Taken;
    placed_ = false;
    // TapUpdate can still see this same press as new later in the frame. Without the flag it would
    // reach TapPress, which puts an unplaced tool back when it is pressed again.
    takenThisFrame_ = true;
    if (GameSoundsManager* sounds = GameSoundsManager::Play.Get()) sounds->ToolPickSound();
    return;
  }
  const Vec2 p = engine::PointerWorldPosition(world());
  // Keeping the offset stops the tool from jumping to the finger: a press at x 5 on a tool at
  // local x 3 stores 2, and a pointer at 6 then puts the tool at 4.
  startPosX = p.x - transform().localPosition().x;
  startPosY = p.y - transform().localPosition().y;
  pressed = true;
  if (GameSoundsManager* sounds = GameSoundsManager::Play.Get()) sounds->ToolPickSound();
}

void Dragger::OnMouseUp() {
  pressed = false;
}

// ---- tap mode -------------------------------------------------------------------------------

bool Dragger::TapMode() const {
  return access::TapMode(world());
}

void Dragger::TakenPose() {
  engine::Transform& t = transform();
  const Vec2 at = placed_ ? placedAt_ : localStartPosition;
  t.SetLocalPosition({at.x, at.y, 0});
  t.SetLocalEulerAngles({t.localEulerAngles().x, t.localEulerAngles().y, localRotationOnDrag});
  t.SetLocalScale({localScaleOnDrag, localScaleOnDrag, 0});
}

// The taken rotation and scale go on first, since they shift the contact point. The tool then
// moves by the gap between contact and `point`: tool at x 2, contact at 3 and point at 10 put it
// at 9. The old placedAt_ used by the first TakenPose does not matter, as the shift is relative.
void Dragger::BringContactTo(Vec2 point) {
  placed_ = true;
  TakenPose();
  engine::Transform& t = transform();
  const TriggerScript* ts = gameObject().GetComponentInChildren<TriggerScript>();
  const Vec2 contact = ts ? CenterOf(ts->gameObject()) : t.position().xy();
  const Vec3 p = t.position();
  t.SetPosition({p.x + point.x - contact.x, p.y + point.y - contact.y, p.z});
  // Stored as a local position because TakenPose writes it back as one in later frames.
  placedAt_ = t.localPosition().xy();
  TakenPose();
}

// The target already touched does not count, so a further tap on it starts the work instead of
// bringing the tool again. When the plan lists its targets, a matching tag is not enough: the hit
// must also be in that list.
const engine::GameObject* Dragger::OtherTargetAt(Vec2 point) {
  const FingerPlan plan = PlanFinger();
  const TriggerScript* ts = gameObject().GetComponentInChildren<TriggerScript>();
  const engine::GameObject* touching = ts ? ts->GetTriggerObject() : nullptr;
  engine::Physics2D* physics = world().GetSystem<engine::Physics2D>();
  if (!physics || plan.targetTag.empty()) return nullptr;
  std::vector<engine::Collider2D*> hits;
  physics->OverlapPointAll(world(), point, hits);
  for (const engine::Collider2D* hit : hits) {
    const engine::GameObject& go = hit->gameObject();
    if (&go == touching || &go == &gameObject() || go.IsDescendantOf(gameObject()) ||
        !go.CompareTag(plan.targetTag))
      continue;
    if (!plan.targetsListed) return &go;
    for (const auto& left : plan.targetsLeft)
      if (left.Get() == &go) return &go;
  }
  return nullptr;
}

void Dragger::TapPress() {
  const auto* router = world().GetSystem<engine::PointerRouter>();
  if (router && router->interfaceHasPress()) return;
  const engine::GameObject* on = router ? router->pressedObject() : nullptr;
  if (on && on != &gameObject()) {
    // Another tool takes the turn; this one goes back to its place.
    if (const Dragger* other = on->GetComponent<Dragger>(); other && other != this) {
      tap_ = TapState::Idle;
      return;
    }
  }
  if (on == &gameObject() && !placed_) {  // the taken tool tapped again: put back
    tap_ = TapState::Idle;
    return;
  }
  const Vec2 p = engine::PointerWorldPosition(world());
  // An unplaced tool goes wherever the press lands; a placed one moves only for another target and
  // otherwise works where it stands.
  brought_ = !placed_ || OtherTargetAt(p) != nullptr;
  if (brought_) BringContactTo(p);
  tap_ = TapState::Pressing;
  tapFrames_ = 0;
}

void Dragger::TapUpdate() {
  pressed = false;
  const engine::PointerInput& pointer = world().pointer();
  if (tap_ != TapState::Idle && pointer.WentDown() && !takenThisFrame_) TapPress();
  takenThisFrame_ = false;
  switch (tap_) {
    case TapState::Idle:
      DisableTriggerAndTutorial();
      RestPose();
      return;
    case TapState::Pressing:
      ++tapFrames_;
      if (!pointer.down) {
        lingerFrames_ = brought_ ? kLingerFrames : 0;
        touched_ = false;
        // The frame of the press already counts as 1, so a release seen at count 18 is still a tap
        // and one at 19 is a hold. The counter is then reset to serve as the grace count of a run.
        tap_ = !brought_ && tapFrames_ <= kTapFrames ? TapState::Running : TapState::Taken;
        tapFrames_ = 0;
      }
      break;
    case TapState::Running: {
      const TriggerScript* ts = gameObject().GetComponentInChildren<TriggerScript>();
      const bool touching = ts && ts->GetTriggerObject() != nullptr;
      touched_ = touched_ || touching;
      // After a contact its end stops the run at once. Before one, the tool may go six frames
      // without touching and stops on the seventh, when the count of 7 exceeds 6.
      if (!touching && (touched_ || ++tapFrames_ > kRunGraceFrames)) tap_ = TapState::Taken;
      break;
    }
    case TapState::Taken:
      // From 3 the count leaves the trigger on in the release frame and the next two, at 2 and 1;
      // at 0 it goes off.
      if (lingerFrames_ > 0) --lingerFrames_;
      break;
  }
  TakenPose();
  if (tap_ == TapState::Taken && lingerFrames_ == 0)
    DisableTriggerAndTutorial();
  else
    EnableTriggerAndTutorial();
  // A tool that works shows it as a held tool does (a spray's mist).
  pressed = tap_ == TapState::Pressing || tap_ == TapState::Running;
}

namespace {
const engine::Registrar<Dragger> kRegister("Dragger");
}  // namespace

}  // namespace heelwell::game
