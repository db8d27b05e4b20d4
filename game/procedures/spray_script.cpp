/*
 * Drives six kinds of hold-the-tool-on-the-target treatment from one Update. While the detector
 * reports a target, the step for taskType changes its alpha or scale, or runs a countdown; without
 * a target, Idle returns the tool to rest. A finished target leaves objectives, and an empty list
 * leads to TaskCompleted, except that a perfume spray completes on its first finished target.
 * TaskCompleted then starts the next tool or reports the task. The completed flag links the steps
 * with Idle, which stops sounds only while it is false.
 */
#include "game/procedures/spray_script.hpp"

#include "engine/core/world.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/procedures/done_tick.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Ref;
using engine::Str;

namespace {

const engine::Registrar<SprayScript> kRegister("SprayScript");

using Type = SprayScript::Type;

using procedure::kDoneSlack;

// These are the types whose step ends in Finish, which plays the effect. The other two take the
// target off the list directly.
bool UsesEffect(Type t) {
  return t == Type::Fade || t == Type::Shrink || t == Type::FadeWithAnimatedTool ||
         t == Type::Appear;
}
// These types switch the tool's animator on during contact, and Idle switches it off again.
bool UsesAnimator(Type t) {
  return t == Type::FadeWithAnimatedTool || t == Type::PerfumeSpray ||
         t == Type::PlayAnimationAfterTimeWithAnimatedTool;
}
bool ShowsChildWhileHeld(Type t) {
  return t == Type::FadeWithAnimatedTool || t == Type::PlayAnimationAfterTimeWithAnimatedTool;
}
bool FadesAlpha(Type t) {
  return t == Type::Fade || t == Type::FadeWithAnimatedTool || t == Type::Appear;
}
// In these types the finished target stays in the scene, so its collider has to go to end the
// contact. The others destroy or deactivate the target.
bool NeedsBox(Type t) {
  return t == Type::Appear || t == Type::PlayAnimationAfterTimeWithAnimatedTool;
}

bool AnimatorHasTrigger(const engine::Animator& a, const std::string& trigger) {
  for (const auto& tr : a.transitions)
    if (tr.trigger == trigger) return true;
  return false;
}

// Each requirement depends on taskType and mirrors what the matching step or Idle reads, so a new
// type has to be added to the helpers above as well.
void CheckSpray(const SprayScript& s, engine::CheckContext& ctx) {
  const Type type = s.taskType;
  // The null pointer only selects the overload for this enum and is never read.
  const char* typeName = DescribeEnum(static_cast<Type*>(nullptr)).NameOf(static_cast<int>(type));
  procedure::CheckDetector(s, ctx);
  procedure::CheckPulse(s.toolToAnimate, false, ctx);
  if (UsesEffect(type) && !s.successEffect.Get())
    ctx.Missing(Str("successEffect (a ", typeName, " spray plays it at every finished target)"));
  if (UsesAnimator(type)) {
    const engine::Animator* a = s.animator.Get();
    if (!a) {
      ctx.Missing(Str("animator (the tool's own animation of a ", typeName, " spray)"));
    } else {
      // Idle resets the first child and hides the second for a perfume spray; the held types use
      // only the first.
      const size_t needed = type == Type::PerfumeSpray ? 2 : 1;
      if (a->gameObject().children().size() < needed)
        ctx.Missing(Str(needed == 2 ? "a first and a second child" : "a first child",
                        " of the animator's object '", procedure::NameOf(a->gameObject()), "'"));
    }
  }
  if (ShowsChildWhileHeld(type) && !s.GetComponent<Dragger>())
    ctx.Missing(Str("a Dragger on the spray tool's own object (a ", typeName,
                    " spray shows its animated part only while the tool is held)"));
  for (size_t i = 0; i < s.objectives.size(); ++i) {
    const GameObject* target = s.objectives[i].Get();
    if (!target) {
      ctx.Error(Str("objectives entry ", i, " is empty"));
      continue;
    }
    const std::string name = procedure::NameOf(*target);
    if (FadesAlpha(type) && !target->GetComponent<engine::SpriteRenderer>())
      ctx.Missing(Str("a SpriteRenderer on target '", name, "' (a ", typeName,
                      " spray changes its alpha)"));
    if (NeedsBox(type) && !target->GetComponent<engine::BoxCollider2D>())
      ctx.Missing(
          Str("a BoxCollider2D on target '", name, "' (switched off when the target is done)"));
    if (type == Type::PlayAnimationAfterTimeWithAnimatedTool) {
      const engine::Animator* a = target->GetComponent<engine::Animator>();
      if (!a)
        ctx.Missing(Str("an Animator on target '", name, "' (it gets the trigger '",
                        s.animationTrigger, "')"));
      else if (!AnimatorHasTrigger(*a, s.animationTrigger))
        ctx.Missing(Str("a transition on the trigger '", s.animationTrigger,
                        "' in the Animator of target '", name, "'"));
    }
  }
  procedure::CheckNoEmptyEntries(s.destroyObjectsWhenDone, "destroyObjectsWhenDone", ctx);
}

}  // namespace

// The numbers have to agree with the enumerators, because CheckSpray looks up a type's name by its
// integer value. The description is built on the first call and lives on, so the returned
// reference stays valid.
const engine::EnumDesc& DescribeEnum(SprayScript::Type*) {
  static const engine::EnumDesc d{"Type",
                                  {{"Fade", 0},
                                   {"Shrink", 1},
                                   {"FadeWithAnimatedTool", 2},
                                   {"PerfumeSpray", 3},
                                   {"Appear", 4},
                                   {"PlayAnimationAfterTimeWithAnimatedTool", 5}}};
  return d;
}

// fadeSpeed has to be above zero because it also scales both countdowns: at zero neither a fade
// nor a wait would ever end.
void SprayScript::Describe(engine::TypeInfo<SprayScript>& t) {
  t.Field("taskType", &SprayScript::taskType)
      .Field("fadeSpeed", &SprayScript::fadeSpeed, engine::Above(0))
      .Field("objectives", &SprayScript::objectives)
      .Field("successEffect", &SprayScript::successEffect)
      .Field("scaleSpeed", &SprayScript::scaleSpeed)
      .Field("animator", &SprayScript::animator)
      .Field("enableNextTool", &SprayScript::enableNextTool)
      .Field("nextTool", &SprayScript::nextTool)
      .Field("destroyObjectsWhenDone", &SprayScript::destroyObjectsWhenDone)
      .Field("animationTrigger", &SprayScript::animationTrigger)
      .Field("tray", &SprayScript::tray)
      .Field("waitTime", &SprayScript::waitTime, engine::AtLeast(0))
      .Field("tutorialArrows", &SprayScript::tutorialArrows)
      .Field("toolToAnimate", &SprayScript::toolToAnimate)
      .Field("progressbar", &SprayScript::progressbar)
      .Field("progressBarImage", &SprayScript::progressBarImage)
      .Method("TaskCompleted", &SprayScript::TaskCompleted)
      .Method("EnableTutorials", &SprayScript::EnableTutorials)
      .Method("DisableTutorials", &SprayScript::DisableTutorials)
      .Check(CheckSpray);
}

void SprayScript::Awake() {
  ts = procedure::FindDetector(gameObject());
  // The countdown runs on this copy, so PlayAnimationStep can restore the full time for the next
  // target.
  tempWaitTime = waitTime;
  if (toolToAnimate.Get()) RecordToolScale();
  // One slider on the level screen serves every spray tool.
  if (GameManager* gm = GameManager::instance.Get()) progressBarImage = gm->progressBarImage;
  // The bar starts empty whatever value the shared slider was left with.
  if (engine::Slider* slider = progressBarImage.Get()) slider->value = 0;
}

// Each frame of contact advances the treatment by one step, so progress follows contact time.
// Leaving the target pauses it, since alpha, scale and countdowns keep their values.
void SprayScript::Update() {
  TriggerScript* detector = ts.Get();
  GameObject* target = detector ? detector->GetTriggerObject() : nullptr;
  if (!target) {
    Idle();
    return;
  }
  const float dt = world().time().deltaTime;
  switch (taskType) {
    case Type::Fade:
      FadeStep(*target, dt);
      break;
    case Type::Shrink:
      ShrinkStep(*target, dt);
      break;
    case Type::FadeWithAnimatedTool:
      FadeWithAnimatedToolStep(*target, dt);
      break;
    case Type::PerfumeSpray:
      PerfumeSprayStep(*target, dt);
      break;
    case Type::Appear:
      AppearStep(*target, dt);
      break;
    case Type::PlayAnimationAfterTimeWithAnimatedTool:
      PlayAnimationStep(*target, dt);
      break;
  }
}

// Runs in every frame without a target. For the held types the animated part is visible only while
// the dragger is pressed, and a tool without a dragger keeps it hidden. A perfume spray gets its
// first child back to scale 1 and its second child hidden.
void SprayScript::Idle() {
  engine::Animator* anim = animator.Get();
  if (anim && ShowsChildWhileHeld(taskType)) {
    if (GameObject* part = anim->gameObject().Child(0)) {
      const Dragger* dragger = GetComponent<Dragger>();
      part->SetActive(dragger && dragger->pressed);
    }
    anim->SetEnabled(false);
  } else if (anim && taskType == Type::PerfumeSpray) {
    if (GameObject* first = anim->gameObject().Child(0))
      first->transform().SetLocalScale({1, 1, 1});
    if (GameObject* second = anim->gameObject().Child(1)) second->SetActive(false);
    anim->SetEnabled(false);
  }
  // A looping tool sound ends as soon as the tool leaves its target.
  if (!completed)
    if (GameSoundsManager* sounds = procedure::Sounds()) sounds->StopAllSounds();
}

// An alpha of 1 at a fadeSpeed of 0.25 takes about 4 seconds of contact. The slider shows the
// remaining alpha, so it runs down from full.
void SprayScript::FadeStep(GameObject& target, float dt) {
  procedure::PlayToolSound(gameObject());
  auto* renderer = target.GetComponent<engine::SpriteRenderer>();
  if (!renderer) return;
  const float a = renderer->color.a - fadeSpeed * dt;
  renderer->color.a = a;
  if (progressbar) ShowSlider(a);
  if (a > kDoneSlack) {
    // Clearing the flag lets Idle stop the tool sound if the player leaves halfway. After the
    // finish it is true, so Idle does not cut off the completion sound.
    completed = false;
    return;
  }
  HideSlider();
  // The target has to leave the list before the emptiness test below, or the last one would never
  // complete the task.
  Finish(target);
  // Destruction takes effect at the end of the frame, so the tick below can still use the target.
  world().Destroy(&target);
  if (objectives.empty()) TaskCompleted();
  // This stops all sounds, so it has to come before the completion sound.
  TaskCompleteSound();
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->ToolCompleteSound();
  DoneTick::Show(target);
}

// The scale shrinks by a fixed amount per second, not by a proportion, so larger targets take
// longer: losing 0.3 a second, x needs 2 s from 0.6 and 4 s from 1.2. Only x decides the end.
void SprayScript::ShrinkStep(GameObject& target, float dt) {
  procedure::PlayToolSound(gameObject());
  const engine::Vec3 scale = target.transform().localScale() - scaleSpeed * dt;
  target.transform().SetLocalScale(scale);
  if (scale.x > kDoneSlack) return;
  TaskCompleteSound();
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->PimplePopSound();
  DoneTick::Show(target);
  Finish(target);
  world().Destroy(&target);
  if (objectives.empty()) TaskCompleted();
}

// Fades like FadeStep, but the running animator takes the place of the tool sound and no slider is
// shown.
void SprayScript::FadeWithAnimatedToolStep(GameObject& target, float dt) {
  auto* renderer = target.GetComponent<engine::SpriteRenderer>();
  if (!renderer) return;
  const float a = renderer->color.a - fadeSpeed * dt;
  renderer->color.a = a;
  SetAnimatorOn(true);
  if (a > kDoneSlack) return;
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->ToolCompleteSound();
  DoneTick::Show(target);
  Finish(target);
  world().Destroy(&target);
  // The arrows go; the pulse is left as it is.
  procedure::SetAllActive(tutorialArrows, false);
  if (objectives.empty()) TaskCompleted();
}

// The wait is counted in units of fadeSpeed: a waitTime of 3 at a fadeSpeed of 1.5 lasts 2
// seconds. The first target to use it up completes the task, even if objectives still holds
// others.
void SprayScript::PerfumeSprayStep(GameObject& target, float dt) {
  waitTime -= fadeSpeed * dt;  // used up for good: the mist is sprayed once
  SetAnimatorOn(true);
  if (waitTime > kDoneSlack) return;
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->ToolCompleteSound();
  DoneTick::Show(target);
  procedure::RemoveFrom(objectives, &target);
  target.SetActive(false);
  TaskCompleted();
}

// The reverse of a fade: alpha climbs from its current value towards 1 and the slider fills. From
// 0 at a fadeSpeed of 0.5 this takes about 2 seconds. The target is kept, since its appearing is
// the result.
void SprayScript::AppearStep(GameObject& target, float dt) {
  auto* renderer = target.GetComponent<engine::SpriteRenderer>();
  if (!renderer) return;
  const float a = renderer->color.a + fadeSpeed * dt;
  renderer->color.a = a;
  procedure::PlayToolSound(gameObject());
  if (progressbar) ShowSlider(a);
  if (a < 1 - kDoneSlack) return;
  HideSlider();
  Finish(target);
  // The contact ends with the collider, and the finished target is not touched again.
  if (auto* box = target.GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
  // The completion sound and the tick come only with the last target; earlier ones get just the
  // effect from Finish.
  if (!objectives.empty()) return;
  TaskCompleteSound();
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->ToolCompleteSound();
  DoneTick::Show(target);
  TaskCompleted();
}

// Contact uses up one countdown shared by all targets. Time spent on one target still counts if
// the tool moves to another before the end.
void SprayScript::PlayAnimationStep(GameObject& target, float dt) {
  tempWaitTime -= fadeSpeed * dt;
  SetAnimatorOn(true);
  if (tempWaitTime > kDoneSlack) return;
  procedure::RemoveFrom(objectives, &target);
  if (auto* anim = target.GetComponent<engine::Animator>()) anim->SetTrigger(animationTrigger);
  if (auto* box = target.GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
  TaskCompleteSound();
  procedure::PlayToolSound(gameObject());
  // Each further target needs the full time again: with a waitTime of 2 and a fadeSpeed of 1,
  // three targets take 6 seconds of contact.
  if (!objectives.empty())
    tempWaitTime = waitTime;
  else
    TaskCompleted();
}

// The tool either makes way for the next one or reports its parent object as the finished task,
// never both. It is also registered by name, so it can run without a finished target.
void SprayScript::TaskCompleted() {
  procedure::SetActive(tray, false);
  if (enableNextTool) {
    // The object lives until the end of the frame, so the lines after this may still read its
    // fields.
    world().Destroy(&gameObject());
    procedure::SetActive(nextTool, true);
  } else {
    procedure::ReportTask(gameObject().parent());
  }
  procedure::DestroyAll(destroyObjectsWhenDone);
}

// The effect is one shared object, so it is moved to the target before it plays. Callers test
// objectives only afterwards; with a list authored empty, the first finished target completes the
// task.
void SprayScript::Finish(GameObject& target) {
  if (engine::ParticleEffect* effect = successEffect.Get()) {
    effect->transform().SetPosition(target.transform().position());
    effect->Play();
  }
  procedure::RemoveFrom(objectives, &target);
}

// Setting the flag keeps Idle from stopping whatever sound the caller starts next.
void SprayScript::TaskCompleteSound() {
  completed = true;
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->StopAllSounds();
}

// The value is set before the slider is shown, so it does not appear with an old reading.
void SprayScript::ShowSlider(float value) {
  if (engine::Slider* slider = progressBarImage.Get()) {
    slider->value = value;
    slider->gameObject().SetActive(true);
  }
}

void SprayScript::HideSlider() {
  if (engine::Slider* slider = progressBarImage.Get()) slider->gameObject().SetActive(false);
}

void SprayScript::SetAnimatorOn(bool on) {
  if (engine::Animator* anim = animator.Get()) anim->SetEnabled(on);
}

}  // namespace heelwell::game
