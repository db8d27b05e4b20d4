/*
 * Repeats one round per wound: CreateTool clones the template and finds its detector, Update polls
 * that detector and passes a touched wound to ReachedScar, then counts the bandage time down. At
 * the end of the count the wound leaves `objectives`, and either a new tool starts the next round
 * or TaskCompleted closes the procedure. `isBandageOn` tells the two phases of a round apart.
 */
#include "game/procedures/first_aid_script.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/done_tick.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<FirstAidScript> kRegister("FirstAidScript");

// Collects problems instead of stopping at the first; a missing template skips just the checks on
// the template itself.
void CheckFirstAid(const FirstAidScript& c, engine::CheckContext& ctx) {
  const GameObject* tool = c.toolToSpawn.Get();
  if (!tool) {
    ctx.Missing("toolToSpawn (the bandage tool template)");
  } else {
    const std::string name = procedure::NameOf(*tool);
    if (!tool->GetComponent<Dragger>())
      ctx.Missing(Str("a Dragger on the bandage tool template '", name, "'"));
    if (!tool->GetComponentInChildren<TriggerScript>(true))
      ctx.Missing(
          Str("a TriggerScript on the bandage tool template '", name, "' or a child of it"));
    if (!tool->GetComponent<engine::Tween>())
      ctx.Missing(
          Str("a Tween (the hint pulse) on the root of the bandage tool template '", name, "'"));
    // The draggable tool takes its rest pose when it wakes: an active template would wake where
    // it was authored, before it is moved to the spawn position.
    if (tool->activeSelf() && !(tool->transform().localPosition() == c.localSpawnPosition))
      ctx.Error(Str("the bandage tool template '", name,
                    "' must be authored inactive (or at localSpawnPosition), so that its rest pose "
                    "is the spawn position"));
  }
  // ReachedScar shows the wound's child 0 as its bandage, so a wound without children would have
  // nothing to show.
  for (size_t i = 0; i < c.objectives.size(); ++i) {
    const GameObject* wound = c.objectives[i].Get();
    if (!wound)
      ctx.Error(Str("objectives entry ", i, " is empty"));
    else if (wound->children().empty())
      ctx.Missing(
          Str("a first child (the bandage picture) of wound '", procedure::NameOf(*wound), "'"));
  }
  procedure::CheckNoEmptyEntries(c.objectsToDestroyOnCompletion, "objectsToDestroyOnCompletion",
                                 ctx);
}

}  // namespace

void FirstAidScript::Describe(engine::TypeInfo<FirstAidScript>& t) {
  t.Field("toolToSpawn", &FirstAidScript::toolToSpawn)
      .Field("localSpawnPosition", &FirstAidScript::localSpawnPosition)
      .Field("objectives", &FirstAidScript::objectives)
      .Field("timeToRemoveBandage", &FirstAidScript::timeToRemoveBandage, engine::AtLeast(0))
      .Field("enableNextTool", &FirstAidScript::enableNextTool)
      .Field("nextTool", &FirstAidScript::nextTool)
      .Field("objectsToDestroyOnCompletion", &FirstAidScript::objectsToDestroyOnCompletion)
      .Field("successParticle", &FirstAidScript::successParticle)
      .Field("toolToAnimate", &FirstAidScript::toolToAnimate)
      .Field("tutorialArrows", &FirstAidScript::tutorialArrows)
      .Method("CreateTool", &FirstAidScript::CreateTool)
      .Method("ReachedScar", &FirstAidScript::ReachedScar)
      .Method("EnableTutorials", &FirstAidScript::EnableTutorials)
      .Method("DisableTutorials", &FirstAidScript::DisableTutorials)
      .Check(CheckFirstAid);
}

// CreateTool goes first because it sets toolToAnimate, the tool whose scale is then recorded.
void FirstAidScript::Awake() {
  CreateTool();
  RecordToolScale();
}

// The tool is made as a child of this object, so localSpawnPosition is relative to it. Without a
// template nothing changes.
void FirstAidScript::CreateTool() {
  const GameObject* original = toolToSpawn.Get();
  if (!original) return;
  GameObject* tool = world().Instantiate(*original, &gameObject());
  clone = tool;
  tool->transform().SetLocalPosition(localSpawnPosition);
  tool->SetActive(true);
  toolToAnimate = tool;
  TweenAnimationStat(true);
  // A new tool brings its own detector; unless `ts` is renewed here, Update would go on asking the
  // one of the used-up tool.
  ts = procedure::FindDetector(*tool);
}

void FirstAidScript::ReachedScar(GameObject* wound) {
  if (!wound) return;
  scar = wound;
  if (GameObject* tool = clone.Get()) world().Destroy(tool);
  DisableTutorials();
  if (GameObject* bandage = wound->Child(0)) bandage->SetActive(true);
  tempTime = timeToRemoveBandage;
  isBandageOn = true;
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->SplatSound();
}

void FirstAidScript::Update() {
  TriggerScript* detector = ts.Get();
  // The flag keeps a contact from being taken again while the bandage is on, which would restart
  // the countdown.
  if (GameObject* wound = detector ? detector->GetTriggerObject() : nullptr; wound && !isBandageOn)
    ReachedScar(wound);
  if (!isBandageOn) return;
  // The countdown starts in the frame of the contact itself: with 2 seconds set and a deltaTime of
  // 0.5, tempTime is 1.5 when that frame ends.
  tempTime -= world().time().deltaTime;
  if (tempTime > procedure::kDoneSlack) return;
  isBandageOn = false;
  // If the wound is already gone, its effect and removal are skipped but the round still moves on.
  // Otherwise the effect and the tick need its position, so Destroy comes last.
  if (GameObject* wound = scar.Get()) {
    if (engine::ParticleEffect* effect = successParticle.Get()) {
      effect->transform().SetPosition(wound->transform().position());
      effect->Play();
    }
    procedure::RemoveFrom(objectives, wound);
    DoneTick::Show(*wound);
    world().Destroy(wound);
  }
  // Tested after the removal above, so the last wound leads to completion and no spare tool is
  // made.
  if (objectives.empty()) {
    TaskCompleted();
    return;
  }
  CreateTool();
  if (GameSoundsManager* sounds = procedure::Sounds()) sounds->ToolCompleteSound();
}

// The procedure either hands over to nextTool or reports the task, not both; enableNextTool
// decides, even if nextTool is empty.
void FirstAidScript::TaskCompleted() {
  procedure::DestroyAll(objectsToDestroyOnCompletion);
  if (enableNextTool)
    procedure::SetActive(nextTool, true);
  else
    procedure::ReportTask(&gameObject().root());
}

}  // namespace heelwell::game
