/*
 * Runs a mixing game in which three different shelf items must be added in a drawn order. Start
 * fills `sequence`, whose front is the item wanted next; AddItem accepts that item, removes it and
 * starts a timed sequence that locks the shelf, lets the liquid change colour and unlocks again.
 * `addingColor` and `changingColor` carry the request from that sequence to Update, which blends
 * frame by frame. Once the recipe is used up, FinishedAddingItems shows the cap and either reports
 * the task or passes the mixed colour on.
 */
#include "game/procedures/liquid_making_manager.hpp"

#include <algorithm>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/bottle_item_script.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/procedure_steps.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Ref;
using engine::Str;

namespace {

const engine::Registrar<LiquidMakingManager> kRegister("LiquidMakingManager");

// The colour counts as reached within 0.00001 per channel (summed squares).
constexpr float kColorReached = 9.9999994e-11f;

bool Contains(const std::vector<int32_t>& list, int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Turns an index into an object without reading past the list: a negative index, or one equal to
// the size, gives null just as an empty entry does.
GameObject* Entry(const std::vector<Ref<GameObject>>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].Get();
}

// A short list and empty entries within it are reported separately, so one check can show both.
void CheckCount(const std::vector<Ref<GameObject>>& list, size_t needed, const std::string& field,
                const std::string& what, engine::CheckContext& ctx) {
  if (list.size() < needed)
    ctx.Missing(Str("entries in ", field, ": it has ", list.size(), ", it needs ", needed, " (",
                    what, ")"));
  procedure::CheckNoEmptyEntries(list, field, ctx);
}

bool AnimatorHasTrigger(const engine::Animator& a, const std::string& trigger) {
  return std::any_of(a.transitions.begin(), a.transitions.end(),
                     [&](const engine::Animator::Transition& t) { return t.trigger == trigger; });
}

// Every index a recipe may ask for needs its item on the shelf.
void CheckShelf(const LiquidMakingManager& c, engine::CheckContext& ctx) {
  bool present[LiquidMakingManager::kShelfItems] = {};
  for (size_t i = 0; i < c.shelfItems.size(); ++i) {
    const GameObject* item = c.shelfItems[i].Get();
    if (!item) {
      ctx.Error(Str("shelfItems entry ", i, " is empty"));
      continue;
    }
    const std::string name = procedure::NameOf(*item);
    if (!item->GetComponent<Dragger>()) ctx.Missing(Str("a Dragger on shelf item '", name, "'"));
    if (!item->GetComponent<engine::BoxCollider2D>())
      ctx.Missing(Str("a BoxCollider2D on shelf item '", name, "' (locked while an item settles)"));
    if (const auto* script = item->GetComponent<BottleItemScript>()) {
      // The range test protects the fixed array. An item with an index outside it marks nothing,
      // so it cannot stand in for a missing one in the loop below.
      if (script->itemIndex >= 0 && script->itemIndex < LiquidMakingManager::kShelfItems)
        present[script->itemIndex] = true;
    } else {
      ctx.Missing(Str("a BottleItemScript on shelf item '", name, "'"));
    }
  }
  for (int i = 0; i < LiquidMakingManager::kShelfItems; ++i)
    if (!present[i])
      ctx.Missing(Str("a shelf item with itemIndex ", i, " (a recipe may ask for it)"));
}

void CheckPotion(const LiquidMakingManager& c, engine::CheckContext& ctx) {
  constexpr auto kItems = static_cast<size_t>(LiquidMakingManager::kShelfItems);
  if (const engine::Animator* bottle = c.bottoleAnimator.Get()) {
    // AddItem fires the trigger named by the item's index as text, so item 2 needs a transition on
    // "2".
    for (int i = 0; i < LiquidMakingManager::kShelfItems; ++i)
      if (!AnimatorHasTrigger(*bottle, std::to_string(i)))
        ctx.Missing(Str("a transition on the trigger '", i, "' in bottoleAnimator '",
                        procedure::NameOf(bottle->gameObject()), "' (adding shelf item ", i, ")"));
  } else {
    ctx.Missing("bottoleAnimator (the bottle's animations, one trigger per shelf item)");
  }
  CheckCount(c.circleOneItems, kItems, "circleOneItems", "one recipe marker per shelf item", ctx);
  CheckCount(c.circleTwoItems, kItems, "circleTwoItems", "one recipe marker per shelf item", ctx);
  CheckCount(c.circleThreeItems, kItems, "circleThreeItems", "one recipe marker per shelf item",
             ctx);
  CheckCount(c.shelfItemGlow, kItems, "shelfItemGlow", "one glow per shelf item", ctx);
  CheckCount(c.objectiveCompleteIndicators, LiquidMakingManager::kRecipeSteps,
             "objectiveCompleteIndicators", "one tick per recipe step", ctx);
  if (c.itemColors.size() < kItems)
    ctx.Missing(Str("entries in itemColors: it has ", c.itemColors.size(),
                    ", it needs 6 (one liquid colour per shelf item)"));
  if (!c.bottleWater.Get()) ctx.Missing("bottleWater (the liquid whose colour is blended)");
  if (!c.bottleCap.Get()) ctx.Missing("bottleCap (shown when the potion is finished)");
  const GameObject* done = c.objectToDestroyOnCompletion.Get();
  if (!done) ctx.Missing("objectToDestroyOnCompletion (the mini-game's object)");
  if (const GameObject* next = c.enableNextTool.Get(); next && done && next->IsDescendantOf(*done))
    ctx.Error(Str("enableNextTool '", procedure::NameOf(*next),
                  "' lies inside objectToDestroyOnCompletion, which is destroyed when it is handed "
                  "the potion"));

  CheckShelf(c, ctx);

  // An authored recipe may be short or empty, as the rest is drawn at the start, but what it holds
  // must be in range and free of repeats. For 2, 7, 2 the 7 is reported as no shelf index and the
  // second 2 as a repeat.
  std::vector<int32_t> seen;
  if (c.sequence.size() > LiquidMakingManager::kRecipeSteps)
    ctx.Error(Str("sequence holds ", c.sequence.size(), " entries; a recipe has three steps"));
  for (int32_t v : c.sequence) {
    if (v < 0 || v >= LiquidMakingManager::kShelfItems)
      ctx.Error(Str("sequence entry ", v, " is not a shelf index (0 to 5)"));
    else if (Contains(seen, v))
      ctx.Error(Str("sequence holds shelf item ", v, " twice (a recipe never repeats an item)"));
    seen.push_back(v);
  }
}

}  // namespace

void LiquidMakingManager::Describe(engine::TypeInfo<LiquidMakingManager>& t) {
  t.Field("bottoleAnimator", &LiquidMakingManager::bottoleAnimator)
      .Field("sequence", &LiquidMakingManager::sequence)
      .Field("shelfItems", &LiquidMakingManager::shelfItems)
      .Field("circleOneItems", &LiquidMakingManager::circleOneItems)
      .Field("circleTwoItems", &LiquidMakingManager::circleTwoItems)
      .Field("circleThreeItems", &LiquidMakingManager::circleThreeItems)
      .Field("itemColors", &LiquidMakingManager::itemColors)
      .Field("bottleWater", &LiquidMakingManager::bottleWater)
      .Field("bottleCap", &LiquidMakingManager::bottleCap)
      .Field("changingColorSpeed", &LiquidMakingManager::changingColorSpeed, engine::Above(0))
      .Field("objectToDestroyOnCompletion", &LiquidMakingManager::objectToDestroyOnCompletion)
      .Field("nextBottleLiquid", &LiquidMakingManager::nextBottleLiquid)
      .Field("dropParticle", &LiquidMakingManager::dropParticle)
      .Field("dropSquire", &LiquidMakingManager::dropSquire)
      .Field("animatorDropSquire", &LiquidMakingManager::animatorDropSquire)
      .Field("enableNextTool", &LiquidMakingManager::enableNextTool)
      .Field("objectiveCompleteIndicators", &LiquidMakingManager::objectiveCompleteIndicators)
      .Field("shelfItemGlow", &LiquidMakingManager::shelfItemGlow)
      .Method("GenerateRandomSequence", &LiquidMakingManager::GenerateRandomSequence)
      .Method("AddItem", &LiquidMakingManager::AddItem)
      .Method("FinishedAddingItems", &LiquidMakingManager::FinishedAddingItems)
      .Check(CheckPotion);
}

void LiquidMakingManager::Start() {
  GenerateRandomSequence();
}

void LiquidMakingManager::GenerateRandomSequence() {
  // A number is drawn on every pass, the last (unused) one included, so that a seeded run draws
  // the same numbers whatever the authored recipe held.
  for (;;) {
    const int32_t drawn = world().random().Range(0, kShelfItems);
    // The test stands between the draw and its use, which is what makes the last draw go unused.
    // An authored 4 followed by draws of 4, 1, 3 and 0 gives 4, 1, 3: the repeated 4 is dropped
    // and the 0 ends the loop.
    if (sequence.size() >= kRecipeSteps) break;
    if (!Contains(sequence, drawn)) sequence.push_back(drawn);
  }
  // The loop ends only when the recipe is full, so these entries exist. The step picks the circle
  // and the shelf index picks the marker within it.
  procedure::SetActive(Entry(circleOneItems, sequence[0]), true);
  procedure::SetActive(Entry(circleTwoItems, sequence[1]), true);
  procedure::SetActive(Entry(circleThreeItems, sequence[2]), true);
  Indicate();
}

// All glows go off first, so the item added before does not stay lit beside the next one; with the
// recipe used up they all stay off.
void LiquidMakingManager::Indicate() {
  procedure::SetAllActive(shelfItemGlow, false);
  if (sequence.empty()) {
    engine::Log::Info(kEmptyRecipeMessage);
    return;
  }
  procedure::SetActive(Entry(shelfItemGlow, sequence.front()), true);
}

// An item that is not next in the recipe is ignored and changes nothing, as is anything added
// after the last step.
void LiquidMakingManager::AddItem(int index) {
  if (sequence.empty() || index != sequence.front()) return;
  // objectiveIndex counts accepted steps, not shelf items: the first accepted item lights entry 0
  // whatever its own index.
  procedure::SetActive(Entry(objectiveCompleteIndicators, objectiveIndex), true);
  ++objectiveIndex;
  // The started sequence looks at `sequence` only after its waits. By then the item has been
  // erased below, so Indicate lights the one that follows.
  StartSequence(DisableItemsTemporarily(index));
  if (engine::Animator* bottle = bottoleAnimator.Get()) bottle->SetTrigger(std::to_string(index));
  sequence.erase(sequence.begin());
}

// Disabling the box stops new presses, but an item already in the hand follows its own `pressed`
// flag and would keep moving, so locking also drops it.
void LiquidMakingManager::SetShelfUnlocked(bool unlocked) {
  for (const auto& ref : shelfItems) {
    GameObject* item = ref.Get();
    if (!item) continue;
    if (auto* box = item->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(unlocked);
    // Dropped from the hand: the item goes back to its place in the next frame.
    if (!unlocked)
      if (auto* dragger = item->GetComponent<Dragger>()) dragger->Drop();
  }
}

// The shelf stays locked for kBlendDelay and kUnlockDelay together. That keeps a second item from
// being added and overwriting addingColor while this one settles.
engine::Sequence LiquidMakingManager::DisableItemsTemporarily(int index) {
  SetShelfUnlocked(false);
  addingColor = index;
  co_await engine::Wait(kBlendDelay);
  // addingColor was set before the wait, but Update does nothing until this flag is raised, so the
  // liquid changes colour only after the first delay.
  changingColor = true;
  co_await engine::Wait(kUnlockDelay);
  Indicate();
  SetShelfUnlocked(true);
  // Finishing after the second wait gives the last blend kUnlockDelay to run before its colour is
  // read.
  if (sequence.empty()) FinishedAddingItems();
}

void LiquidMakingManager::Update() {
  if (!changingColor) return;
  engine::SpriteRenderer* water = bottleWater.Get();
  if (!water || addingColor < 0 || static_cast<size_t>(addingColor) >= itemColors.size()) {
    changingColor = false;  // nothing to blend towards
    return;
  }
  const engine::Color goal = itemColors[static_cast<size_t>(addingColor)];
  // The fraction applies to what is left, so the blend slows as it nears the goal: speed 2 with a
  // deltaTime of 0.1 gives 0.2, and a channel going from 0 to 1 passes 0.2, then 0.36. The clamp
  // keeps a long frame from overshooting.
  const float f = engine::Clamp01(changingColorSpeed * world().time().deltaTime);
  const engine::Color c = engine::Color::Lerp(water->color, goal, f);
  water->color = c;
  const float dr = c.r - goal.r, dg = c.g - goal.g, db = c.b - goal.b, da = c.a - goal.a;
  // Such a blend closes in on the goal without having to meet it exactly, so a small squared
  // distance ends it; comparing squares saves a root.
  if (dr * dr + dg * dg + db * db + da * da < kColorReached) changingColor = false;
}

// Without a next tool the task is reported and the colour is passed to nobody, so the code below
// the return serves just the handover.
void LiquidMakingManager::FinishedAddingItems() {
  engine::Log::Info("Finished Potion");
  procedure::SetActive(bottleCap, true);
  if (!enableNextTool.Get()) {
    procedure::ReportTask(objectToDestroyOnCompletion.Get());
    return;
  }
  procedure::SetActive(enableNextTool, true);
  if (GameObject* done = objectToDestroyOnCompletion.Get()) world().Destroy(done);
  // Takes the colour the liquid has reached by now, not the last entry of itemColors, so the next
  // bottle matches what was mixed. Without bottleWater a default colour is used.
  const engine::Color finished = bottleWater.Get() ? bottleWater->color : engine::Color{};
  for (engine::SpriteRenderer* r :
       {nextBottleLiquid.Get(), dropSquire.Get(), animatorDropSquire.Get()})
    if (r) r->color = finished;
  if (engine::ParticleEffect* drops = dropParticle.Get()) drops->startColor = finished;
}

}  // namespace heelwell::game
