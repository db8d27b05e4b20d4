/*
 * Runs a sewing task as a loop between two methods that share the counter index. Update waits for
 * the detector to report a touched point, starts that point's animation and schedules
 * ReplaceSprite. ReplaceSprite advances the wound picture, retires the point and offers the next
 * one, which gives Update its next contact. When the points run out it brings in the next tool, if
 * one is set. The content check guards the authoring this loop relies on: one point offered at a
 * time, with its animator off and its collider present.
 */
#include "game/procedures/replace_sprites_tool.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/procedure_steps.hpp"
#include "game/procedures/trigger_script.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<ReplaceSpritesTool> kRegister("ReplaceSpritesTool");

// Reports content that would stall the loop or run it out of order. Empty entries are reported and
// skipped, so one bad point does not hide the findings on the others.
void CheckStitching(const ReplaceSpritesTool& c, engine::CheckContext& ctx) {
  procedure::CheckDetector(c, ctx);
  const TriggerScript* detector = procedure::FindDetector(c.gameObject());
  if (c.stitchesTriggers.empty()) ctx.Missing("stitchesTriggers (the stitch points in order)");
  // Picture k belongs to stitch k, so 4 points need at least 4 pictures. Surplus pictures are no
  // finding, since ReplaceSprite never reaches them.
  if (c.spritesToReplace.size() < c.stitchesTriggers.size())
    ctx.Missing(Str("pictures in spritesToReplace: ", c.spritesToReplace.size(), " for ",
                    c.stitchesTriggers.size(), " stitch points (one wound picture per stitch)"));
  for (size_t i = 0; i < c.spritesToReplace.size() && i < c.stitchesTriggers.size(); ++i)
    if (!c.spritesToReplace[i]) ctx.Error(Str("spritesToReplace entry ", i, " is empty"));
  if (!c.spriteRenderer.Get()) ctx.Missing("spriteRenderer (the wound picture that is replaced)");
  if (!c.objectToDisableWhileAnimation.Get())
    ctx.Missing("objectToDisableWhileAnimation (hidden while a stitch animates)");
  procedure::CheckNoEmptyEntries(c.objectsToDestroyWhenDone, "objectsToDestroyWhenDone", ctx);
  for (size_t i = 0; i < c.stitchesTriggers.size(); ++i) {
    const GameObject* point = c.stitchesTriggers[i].Get();
    if (!point) {
      ctx.Error(Str("stitchesTriggers entry ", i, " is empty"));
      continue;
    }
    const std::string name = procedure::NameOf(*point);
    const auto* animator = point->GetComponent<engine::Animator>();
    if (!animator)
      ctx.Missing(
          Str("an Animator on stitch point '", name, "' (switching it on plays the stitch)"));
    else if (animator->enabled())
      ctx.Error(Str("the Animator of stitch point '", name,
                    "' is authored switched on (it would stitch before the needle comes)"));
    if (!point->GetComponent<engine::BoxCollider2D>())
      ctx.Missing(Str("a BoxCollider2D on stitch point '", name,
                      "' (switched off at the contact, so that one contact makes one stitch)"));
    // Without a detector there is no tag to compare with, so the comparison is left out.
    if (detector && !point->CompareTag(detector->tagToFind()))
      ctx.Error(Str("stitch point '", name, "' is tagged '", point->tag(),
                    "', the needle looks for '", detector->tagToFind(), "'"));
    // The points are offered one at a time: the first as authored, the later ones by the tool.
    if (i == 0 && !point->activeSelf())
      ctx.Error(
          Str("the first stitch point '", name, "' is authored inactive (it is offered first)"));
    // Update accepts whichever point is touched, but ReplaceSprite works on position index. If
    // point 1 were active and touched first, picture 0 would appear and point 0 would go.
    if (i > 0 && point->activeSelf())
      ctx.Error(Str("stitch point ", i, " '", name,
                    "' is authored active (later points are offered one at a time)"));
  }
}

}  // namespace

void ReplaceSpritesTool::Describe(engine::TypeInfo<ReplaceSpritesTool>& t) {
  t.Field("stitchesTriggers", &ReplaceSpritesTool::stitchesTriggers)
      .Field("spritesToReplace", &ReplaceSpritesTool::spritesToReplace)
      .Field("spriteRenderer", &ReplaceSpritesTool::spriteRenderer)
      .Field("animationCompletionTime", &ReplaceSpritesTool::animationCompletionTime,
             engine::AtLeast(0))
      .Field("objectToDisableWhileAnimation", &ReplaceSpritesTool::objectToDisableWhileAnimation)
      .Field("objectsToDestroyWhenDone", &ReplaceSpritesTool::objectsToDestroyWhenDone)
      .Field("nextTool", &ReplaceSpritesTool::nextTool)
      .Method("ReplaceSprite", &ReplaceSpritesTool::ReplaceSprite)
      .Check(CheckStitching);
}

// The search covers active descendants only and runs once. A detector that is still inactive at
// this moment is not picked up later, and Update then does nothing.
void ReplaceSpritesTool::Awake() {
  ts = procedure::FindDetector(gameObject());
}

void ReplaceSpritesTool::Update() {
  TriggerScript* detector = ts.Get();
  GameObject* point = detector ? detector->GetTriggerObject() : nullptr;
  if (!point) return;
  if (auto* animator = point->GetComponent<engine::Animator>()) animator->SetEnabled(true);
  procedure::SetActive(objectToDisableWhileAnimation, false);
  // The wound changes only after the delay, so the stitch animation plays over the old picture.
  Invoke("ReplaceSprite", animationCompletionTime);
  // While the contact lasted, Update would schedule another ReplaceSprite each frame: at 60 frames
  // a second and a delay of 1 s, about 60 calls for a single touch.
  if (auto* box = point->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
}

// With three points, the first call shows picture 0, hides point 0, sets index to 1 and offers
// point 1. The third call raises index to 3, which equals the number of points, and ends the
// procedure.
void ReplaceSpritesTool::ReplaceSprite() {
  const size_t done = static_cast<size_t>(index);
  // Called again after the last stitch (by an authored callback): there is nothing left to do.
  if (index < 0 || done >= stitchesTriggers.size()) return;
  // A missing renderer or picture leaves the wound as it is, but the stitch still counts.
  if (engine::SpriteRenderer* renderer = spriteRenderer.Get())
    if (done < spritesToReplace.size()) renderer->sprite = spritesToReplace[done];
  procedure::SetActive(stitchesTriggers[done], false);
  ++index;
  if (static_cast<size_t>(index) == stitchesTriggers.size()) {
    // Without a next tool the objects in objectsToDestroyWhenDone stay, and the end is only
    // logged.
    if (nextTool.Get()) {
      procedure::SetActive(nextTool, true);
      procedure::DestroyAll(objectsToDestroyWhenDone);
    }
    engine::Log::Info("Task Completed");
    return;
  }
  engine::Log::Info("Next Stitch");
  // Here index is below the number of points: it was below before the increment, and equality has
  // already returned.
  procedure::SetActive(stitchesTriggers[static_cast<size_t>(index)], true);
  procedure::SetActive(objectToDisableWhileAnimation, true);
}

}  // namespace heelwell::game
