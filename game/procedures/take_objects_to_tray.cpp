/*
 * Each frame the detector's contact goes to one of two steps, chosen by isHoldingItem alone; each
 * step flips that flag and the detector's tag together, which keeps the two in agreement.
 * toolItems doubles as the work list: a delivery removes its entry and the empty list completes
 * the task, while trayItems is only read. The runtime steps pass over unmatched pictures and empty
 * references without a word, so CheckTray reports such setups through the check context.
 */
#include "game/procedures/take_objects_to_tray.hpp"

#include <map>

#include "engine/anim/tween.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/util/log.hpp"
#include "game/audio/game_sounds_manager.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Ref;
using engine::Str;

namespace {

const engine::Registrar<TakeObjectsToTray> kRegister("TakeObjectsToTray");

// Yields null for a null object, a missing renderer or an unset sprite, so callers can pass
// unresolved references straight in.
const engine::Sprite* PictureOf(const GameObject* go) {
  const auto* renderer = go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
  return renderer ? renderer->sprite : nullptr;
}

// The same picture asset on both, compared by identity; no picture matches nothing.
bool SamePicture(const GameObject* a, const GameObject* b) {
  const engine::Sprite* pa = PictureOf(a);
  return pa && pa == PictureOf(b);
}

// Does not activate the tray, so PickUp does that first. An empty reference or a tray without a
// Tween is passed over.
void PlayTray(const Ref<GameObject>& tray, bool forward) {
  if (GameObject* t = tray.Get())
    if (auto* tween = t->GetComponent<engine::Tween>())
      forward ? tween->PlayForward() : tween->PlayBackward();
}

void CheckTray(const TakeObjectsToTray& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  procedure::CheckPulse(c.toolToAnimate, true, ctx);
  const GameObject* tray = c.tray.Get();
  if (!tray)
    ctx.Missing("tray (its Tween brings it in forward and takes it out backward)");
  else if (!tray->GetComponent<engine::Tween>())
    ctx.Missing(Str("a Tween on tray '", procedure::NameOf(*tray), "'"));
  if (c.toolItems.empty()) ctx.Missing("toolItems (one picture on the tool per item)");

  // Every item's picture is shown by exactly one tool item and one tray item.
  std::map<const engine::Sprite*, int> onTool, onTray;
  // An entry that is empty or has no picture is reported here and left out of the tally, so it
  // does not cause a second, misleading mismatch message below.
  auto count = [&](const std::vector<Ref<GameObject>>& list, const char* field,
                   std::map<const engine::Sprite*, int>& into) {
    for (size_t i = 0; i < list.size(); ++i) {
      const GameObject* item = list[i].Get();
      if (!item) {
        ctx.Error(Str(field, " entry ", i, " is empty"));
      } else if (const engine::Sprite* p = PictureOf(item)) {
        ++into[p];
      } else {
        ctx.Missing(Str("a SpriteRenderer with a sprite on ", field, " entry '",
                        procedure::NameOf(*item), "' (items are matched by their picture)"));
      }
    }
  };
  count(c.toolItems, "toolItems", onTool);
  count(c.trayItems, "trayItems", onTray);
  for (const auto& [picture, n] : onTool) {
    if (n > 1)
      ctx.Error(Str("the picture '", picture->name(), "' is shown by ", n,
                    " toolItems entries (one is expected)"));
    // Indexing adds a zero entry for a picture the tray lacks, so a tool picture without a partner
    // is reported as shown by 0 entries. The added keys all come from onTool, so the next loop
    // does not report them again.
    if (onTray[picture] != 1)
      ctx.Error(Str("the picture '", picture->name(), "' of a tool item is shown by ",
                    onTray[picture], " trayItems entries (exactly one is expected)"));
  }
  for (const auto& [picture, n] : onTray)
    if (n > 0 && !onTool.count(picture))
      ctx.Error(Str("the tray item picture '", picture->name(), "' matches no tool item"));

  // After a delivery the detector keeps answering the tray, and the pick-up step compares it.
  std::vector<const GameObject*> trayTargets;
  procedure::CollectTagged(c.gameObject().root(), c.trayTag, trayTargets);
  // With such a match PickUp would hide the tray object itself and start carrying an item the
  // player never touched.
  for (const GameObject* t : trayTargets)
    if (const engine::Sprite* p = PictureOf(t); p && onTool.count(p))
      ctx.Error(Str("the tray object '", procedure::NameOf(*t), "' shows the item picture '",
                    p->name(), "'"));
  // The first contact depends on the detector's own tag, because this component sets
  // objectToFindTag on it only after a delivery. A mismatch would keep the first item from being
  // picked up.
  if (const TriggerScript* detector = procedure::FindDetector(c.gameObject());
      detector && detector->tagToFind() != c.objectToFindTag)
    ctx.Error(Str("the tool's TriggerScript looks for '", detector->tagToFind(),
                  "' but the items' tag objectToFindTag is '", c.objectToFindTag, "'"));
}

}  // namespace

// ts and toolScaleOriginal are not described, since Awake fills them from the scene.
void TakeObjectsToTray::Describe(engine::TypeInfo<TakeObjectsToTray>& t) {
  t.Field("trayItems", &TakeObjectsToTray::trayItems)
      .Field("toolItems", &TakeObjectsToTray::toolItems)
      .Field("isHoldingItem", &TakeObjectsToTray::isHoldingItem)
      .Field("tray", &TakeObjectsToTray::tray)
      .Field("trayTag", &TakeObjectsToTray::trayTag)
      .Field("objectToFindTag", &TakeObjectsToTray::objectToFindTag)
      .Field("objectToDestroyAfterTaskCompletion",
             &TakeObjectsToTray::objectToDestroyAfterTaskCompletion)
      .Field("enableNextTool", &TakeObjectsToTray::enableNextTool)
      .Field("nextTool", &TakeObjectsToTray::nextTool)
      .Field("toolToAnimate", &TakeObjectsToTray::toolToAnimate)
      .Field("tutorialArrows", &TakeObjectsToTray::tutorialArrows)
      .Method("TaskComplete", &TakeObjectsToTray::TaskComplete)
      .Method("EnableTutorials", &TakeObjectsToTray::EnableTutorials)
      .Method("DisableTutorials", &TakeObjectsToTray::DisableTutorials)
      .Check(CheckTray);
}

void TakeObjectsToTray::Awake() {
  ts = procedure::FindDetector(gameObject());
  // Must run before the pulse is first stopped: stopping writes this scale back, and without the
  // recording a picture authored at another size would jump to {1, 1, 1}.
  RecordToolScale();
}

// At most one step runs per call, so a delivery comes no earlier than the update after its
// pick-up.
void TakeObjectsToTray::Update() {
  TriggerScript* detector = ts.Get();
  GameObject* touched = detector ? detector->GetTriggerObject() : nullptr;
  if (!touched) return;
  if (isHoldingItem)
    Deliver();
  else
    PickUp(*touched);
}

// The carried item is not stored anywhere; it is the tool item that is active in the hierarchy, so
// the waiting ones must be inactive. With toolItems A, B, C, B active, and trayItems C, B, A, the
// tray's C finds no partner, the tray's B pairs with B, and A, C remain. If no pair is found, the
// tool stays in the carrying state and the search repeats on the next update with a contact.
void TakeObjectsToTray::Deliver() {
  for (const Ref<GameObject>& trayRef : trayItems) {
    GameObject* onTray = trayRef.Get();
    for (auto it = toolItems.begin(); it != toolItems.end(); ++it) {
      GameObject* onTool = it->Get();
      if (!onTool || !onTool->activeInHierarchy() || !SamePicture(onTray, onTool)) continue;
      isHoldingItem = false;
      onTray->SetActive(true);
      onTool->SetActive(false);
      PlayTray(tray, false);
      if (TriggerScript* detector = ts.Get()) detector->ChangeTagToFind(objectToFindTag);
      // Erasing invalidates the iterator, so the function must return from both loops without
      // touching it again.
      toolItems.erase(it);
      if (toolItems.empty()) TaskComplete();
      // Reads no field of this component, so it also follows a completion that has just destroyed
      // the tool.
      if (GameSoundsManager* sounds = procedure::Sounds()) sounds->MetalSound();
      return;
    }
  }
}

// Only undelivered items are still in toolItems, so touching another object with an already
// delivered picture does nothing. The first match wins.
void TakeObjectsToTray::PickUp(GameObject& touched) {
  for (const Ref<GameObject>& itemRef : toolItems) {
    GameObject* onTool = itemRef.Get();
    if (!SamePicture(&touched, onTool)) continue;
    // Hidden while the detector still looks for items, so that this contact's end clears it.
    touched.SetActive(false);
    if (TriggerScript* detector = ts.Get()) detector->ChangeTagToFind(trayTag);
    onTool->SetActive(true);
    procedure::SetActive(tray, true);
    PlayTray(tray, true);
    isHoldingItem = true;
    return;
  }
}

// The two endings exclude each other: with a hand-over, objectToDestroyAfterTaskCompletion is
// neither reported nor destroyed here. toolItems is not consulted, so a call by its described name
// completes the task even with items left.
void TakeObjectsToTray::TaskComplete() {
  if (!enableNextTool) {
    procedure::ReportTask(objectToDestroyAfterTaskCompletion.Get());
    return;
  }
  procedure::SetActive(nextTool, true);
  world().Destroy(&gameObject());
}

}  // namespace heelwell::game
