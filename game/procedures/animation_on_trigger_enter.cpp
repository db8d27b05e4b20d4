/*
 * Update looks for a contact between the tool and a listed target, starts that target's animation
 * and blocks the tool. A delayed EnableTool then ends the round. The two share `objectives` and
 * `canPlayAnim`: Update shortens the list and clears the flag, and EnableTool either sets the flag
 * again or, with the list empty, finishes the procedure. Completion hands over to the next tool or
 * reports the task, never both.
 */
#include "game/procedures/animation_on_trigger_enter.hpp"

#include "engine/anim/animator.hpp"
#include "engine/anim/tween.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<AnimationOnTriggerEnter> kRegister("AnimationOnTriggerEnter");

// The child of a target that is its tutorial marker.
constexpr size_t kTutorialChild = 2;

void CheckAnimationOnTriggerEnter(const AnimationOnTriggerEnter& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  procedure::CheckPulse(c.toolToAnimate, true, ctx);
  if (!c.GetComponent<Dragger>())
    ctx.Missing("a Dragger on the tool's own object (it is blocked while a target animates)");
  const GameObject* tray = c.tray.Get();
  if (!tray)
    ctx.Missing("tray (the tool tray, whose Tween brings it in)");
  else if (!tray->GetComponent<engine::Tween>())
    ctx.Missing(Str("a Tween on tray '", procedure::NameOf(*tray), "'"));
  for (size_t i = 0; i < c.objectives.size(); ++i) {
    const GameObject* target = c.objectives[i].Get();
    if (!target) {
      ctx.Error(Str("objectives entry ", i, " is empty"));
      continue;
    }
    const std::string name = procedure::NameOf(*target);
    if (!target->GetComponent<engine::Animator>())
      ctx.Missing(
          Str("an Animator on target '", name, "' (switching it on plays the target's animation)"));
    // The marker is the child at index 2, so a target needs at least three children.
    if (c.destroyTutorial && target->children().size() <= kTutorialChild)
      ctx.Missing(Str("a third child (the tutorial marker) of target '", name,
                      "', since destroyTutorial is set"));
  }
}

}  // namespace

void AnimationOnTriggerEnter::Describe(engine::TypeInfo<AnimationOnTriggerEnter>& t) {
  t.Field("destroyObjectAfterSeconds", &AnimationOnTriggerEnter::destroyObjectAfterSeconds,
          engine::AtLeast(0))
      .Field("toolToDisableWhileAnimation", &AnimationOnTriggerEnter::toolToDisableWhileAnimation)
      .Field("objectives", &AnimationOnTriggerEnter::objectives)
      .Field("enableNextTool", &AnimationOnTriggerEnter::enableNextTool)
      .Field("nextTool", &AnimationOnTriggerEnter::nextTool)
      .Field("tray", &AnimationOnTriggerEnter::tray)
      .Field("objectsToDestroyWhenDone", &AnimationOnTriggerEnter::objectsToDestroyWhenDone)
      .Field("toolToAnimate", &AnimationOnTriggerEnter::toolToAnimate)
      .Field("tutorialArrows", &AnimationOnTriggerEnter::tutorialArrows)
      .Field("destroyTutorial", &AnimationOnTriggerEnter::destroyTutorial)
      .Method("EnableTool", &AnimationOnTriggerEnter::EnableTool)
      .Method("TaskCompleted", &AnimationOnTriggerEnter::TaskCompleted)
      .Method("EnableTutorials", &AnimationOnTriggerEnter::EnableTutorials)
      .Method("DisableTutorials", &AnimationOnTriggerEnter::DisableTutorials)
      .Check(CheckAnimationOnTriggerEnter);
}

void AnimationOnTriggerEnter::Awake() {
  ts = procedure::FindDetector(gameObject());
  if (GameObject* t = tray.Get())
    if (auto* tween = t->GetComponent<engine::Tween>()) tween->Play();
  // Recorded in Awake, before any contact can start the pulse that changes the tool's scale.
  RecordToolScale();
}

void AnimationOnTriggerEnter::Update() {
  if (!canPlayAnim) return;
  TriggerScript* detector = ts.Get();
  GameObject* target = detector ? detector->GetTriggerObject() : nullptr;
  // The detector may report an object that is not a target or was already used; neither may start
  // a round.
  if (!target || !procedure::Contains(objectives, target)) return;
  if (destroyTutorial)
    if (GameObject* marker = target->Child(kTutorialChild)) world().Destroy(marker);
  // Removal keeps a contact that outlasts the animation from playing the same target twice, and it
  // is how EnableTool learns that none is left.
  procedure::RemoveFrom(objectives, target);
  // Cleared at once, because touching another listed target during the animation would otherwise
  // schedule a second EnableTool.
  canPlayAnim = false;
  if (auto* anim = target->GetComponent<engine::Animator>()) anim->SetEnabled(true);
  procedure::SetActive(toolToDisableWhileAnimation, false);
  if (Dragger* dragger = GetComponent<Dragger>()) dragger->DisableTool();
  DisableTutorials();
  // The call goes by name, using the string that Describe registers for this method.
  Invoke("EnableTool", destroyObjectAfterSeconds);
}

void AnimationOnTriggerEnter::EnableTool() {
  procedure::SetActive(toolToDisableWhileAnimation, true);
  if (Dragger* dragger = GetComponent<Dragger>()) dragger->EnableTool();
  // With three objectives, the first two rounds leave through this branch and the third goes on to
  // completion. There `canPlayAnim` stays false, so Update ignores later contacts.
  if (!objectives.empty()) {
    canPlayAnim = true;
    return;
  }
  procedure::SetActive(tray, false);
  if (enableNextTool) {
    // The lines below still read this component's fields, so they rely on Destroy leaving the
    // object alive until this method has returned.
    world().Destroy(&gameObject());
    procedure::SetActive(nextTool, true);
  } else {
    TaskCompleted();
  }
  // Runs after either ending, so these objects still exist while the next tool is shown or the
  // task is reported.
  procedure::DestroyAll(objectsToDestroyWhenDone);
}

void AnimationOnTriggerEnter::TaskCompleted() {
  procedure::ReportTask(gameObject().parent());
}

}  // namespace heelwell::game
