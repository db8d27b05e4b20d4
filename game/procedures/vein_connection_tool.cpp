/*
 * Polls the detector once per frame and turns two separate contacts into one finished procedure,
 * with isHoldingVein deciding what a contact means. The first contact switches the touched end's
 * box collider off, because the detector keeps answering the same object for as long as a contact
 * lasts. The second contact swaps the effect for the joined vein and runs TaskCompleted, which
 * either hands over to nextTool or reports the task. CheckVein reports scene parts that this
 * sequence relies on and cannot find.
 */
#include "game/procedures/vein_connection_tool.hpp"

#include "engine/core/world.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<VeinConnectionTool> kRegister("VeinConnectionTool");

void CheckVein(const VeinConnectionTool& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  procedure::CheckPulse(c.toolToAnimate, true, ctx);
  if (c.tutorialArrows.empty())
    ctx.Missing("a first entry of tutorialArrows (it is destroyed at the first contact)");
  // Either end may be touched first, so each needs the box collider that goes off then.
  if (const TriggerScript* detector = procedure::FindDetector(c.gameObject())) {
    // Without that collider Update could not end the first contact, and the next frame would count
    // the same end as the second one.
    std::vector<const GameObject*> ends;
    procedure::CollectTagged(c.gameObject().root(), detector->tagToFind(), ends);
    for (const GameObject* end : ends)
      if (!end->GetComponent<engine::BoxCollider2D>())
        ctx.Missing(Str("a BoxCollider2D on the vein end '", procedure::NameOf(*end), "'"));
  }
}

}  // namespace

void VeinConnectionTool::Describe(engine::TypeInfo<VeinConnectionTool>& t) {
  t.Field("effectParticle", &VeinConnectionTool::effectParticle)
      .Field("vein", &VeinConnectionTool::vein)
      .Field("enableNextTool", &VeinConnectionTool::enableNextTool)
      .Field("nextTool", &VeinConnectionTool::nextTool)
      .Field("tray", &VeinConnectionTool::tray)
      .Field("toolToAnimate", &VeinConnectionTool::toolToAnimate)
      .Field("tutorialArrows", &VeinConnectionTool::tutorialArrows)
      .Field("secondTutorial", &VeinConnectionTool::secondTutorial)
      .Method("TaskCompleted", &VeinConnectionTool::TaskCompleted)
      .Method("EnableTutorials", &VeinConnectionTool::EnableTutorials)
      .Method("DisableTutorials", &VeinConnectionTool::DisableTutorials)
      .Check(CheckVein);
}

void VeinConnectionTool::Awake() {
  ts = procedure::FindDetector(gameObject());
  RecordToolScale();
}

void VeinConnectionTool::Update() {
  TriggerScript* detector = ts.Get();
  GameObject* touched = detector ? detector->GetTriggerObject() : nullptr;
  // A missing detector and a missing contact are treated alike: nothing changes, so a vein end
  // already held stays held while the tool is released.
  if (!touched) return;
  GameSoundsManager* sounds = procedure::Sounds();
  if (!isHoldingVein) {
    isHoldingVein = true;
    procedure::SetActive(effectParticle, true);
    if (auto* box = touched->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
    if (!tutorialArrows.empty())
      if (GameObject* first = tutorialArrows.front().Get()) world().Destroy(first);
    procedure::SetActive(secondTutorial, true);
    if (sounds) sounds->SplatSound();
    return;
  }
  procedure::SetActive(effectParticle, false);
  procedure::SetActive(vein, true);
  TaskCompleted();
  isHoldingVein = false;
  procedure::SetActive(secondTutorial, false);
  // Looked up again because TaskCompleted has changed the scene since the pointer was taken.
  if ((sounds = procedure::Sounds())) sounds->FootOpenSound();
}

void VeinConnectionTool::TaskCompleted() {
  procedure::SetActive(tray, false);
  if (enableNextTool) {
    // Destruction takes effect at the end of the frame, so nextTool and the rest of Update can
    // still use this component.
    world().Destroy(&gameObject());
    procedure::SetActive(nextTool, true);
  } else {
    procedure::ReportTask(gameObject().parent());
  }
}

}  // namespace heelwell::game
