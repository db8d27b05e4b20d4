#include "game/procedures/dragger.hpp"

#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::Vec2;
using engine::Vec3;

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

void Dragger::Awake() {
  const engine::Transform& t = transform();
  startRotation = t.localEulerAngles().z;
  startScale = t.localScale().x;
  localStartPosition = t.localPosition().xy();
}

engine::BoxCollider2D* Dragger::PressArea() const {
  for (engine::BoxCollider2D* box : gameObject().GetComponents<engine::BoxCollider2D>())
    if (box != triggerCollider.Get()) return box;
  return nullptr;
}

FingerPlan Dragger::PlanFinger() const {
  FingerPlan plan;
  plan.action = FingerAction::Carry;
  plan.tool = &gameObject();
  plan.held = pressed;
  // The first box on the tool is what a finger takes it up by.
  auto* box = gameObject().GetComponent<engine::BoxCollider2D>();
  plan.press = box && box->enabled() ? box : nullptr;
  if (const TriggerScript* ts = gameObject().GetComponentInChildren<TriggerScript>()) {
    plan.contact = &ts->gameObject();
    plan.touching = ts->GetTriggerObject() != nullptr;
    plan.targetTag = ts->tagToFind();
  }
  for (const CarryRule* rule : gameObject().GetComponents<CarryRule>()) rule->NarrowCarry(plan);
  return plan;
}

void Dragger::EnableTool() {
  if (engine::BoxCollider2D* area = PressArea()) area->SetEnabled(true);
}

void Dragger::DisableTool() {
  pressed = false;
  if (engine::Collider2D* trigger = triggerCollider.Get()) trigger->SetEnabled(false);
  RestPose();
  if (engine::BoxCollider2D* area = PressArea()) area->SetEnabled(false);
}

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
  const Vec2 p = engine::PointerWorldPosition(world());
  startPosX = p.x - transform().localPosition().x;
  startPosY = p.y - transform().localPosition().y;
  pressed = true;
  if (GameSoundsManager* sounds = GameSoundsManager::Play.Get()) sounds->ToolPickSound();
}

void Dragger::OnMouseUp() {
  pressed = false;
}

namespace {
const engine::Registrar<Dragger> kRegister("Dragger");
}  // namespace

}  // namespace heelwell::game
