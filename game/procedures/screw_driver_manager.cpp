/*
 * Tracks which holes of the rod still wait for a screw, using the rodScrews list itself as the
 * state: a hole is open as long as it is listed. A screw asks IsOpen before it settles and then
 * calls ScewReached, which shortens the list and swaps the trays when the last hole leaves it.
 * CheckScrewManager tests the child order and the uniqueness that this counting depends on.
 */
#include "game/procedures/screw_driver_manager.hpp"

#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/procedure_steps.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Str;

namespace {

const engine::Registrar<ScrewDriverManager> kRegister("ScrewDriverManager");

void CheckScrewManager(const ScrewDriverManager& c, engine::CheckContext& ctx) {
  if (c.rodScrews.empty()) ctx.Missing("rodScrews (every hole of the rod)");
  if (!c.screwsTray.Get()) ctx.Missing("screwsTray (the tray of draggable screws)");
  if (!c.screwDriverTray.Get()) ctx.Missing("screwDriverTray (shown when every hole is filled)");
  for (size_t i = 0; i < c.rodScrews.size(); ++i) {
    const GameObject* hole = c.rodScrews[i].Get();
    if (!hole) {
      ctx.Error(Str("rodScrews entry ", i, " is empty"));
      continue;
    }
    // RemoveFrom takes out one entry per call, so a hole listed twice would still count as open
    // after its screw arrived.
    for (size_t j = 0; j < i; ++j)
      if (c.rodScrews[j].Get() == hole)
        ctx.Error(Str("hole '", procedure::NameOf(*hole), "' is listed twice in rodScrews"));
    const std::string name = procedure::NameOf(*hole);
    // A hole with two children has only indices 0 and 1 and fails here. The else branch reads
    // child 0 only once the count is known to suffice.
    if (hole->children().size() <= ScrewDriverManager::kOpenMarkerChild)
      ctx.Missing(Str("children of hole '", name, "': it has ", hole->children().size(),
                      ", it needs three (0 the screw in place, 1, 2 the open-hole marker)"));
    else if (hole->Child(ScrewDriverManager::kScrewInPlaceChild)->activeSelf())
      ctx.Error(Str("the screw in place (child 0) of hole '", name,
                    "' is authored active (it shows when the screw arrives)"));
    if (!hole->GetComponent<engine::Collider2D>())
      ctx.Missing(Str("a 2D collider on hole '", name, "' (the screws' contact point touches it)"));
  }
}

}  // namespace

void ScrewDriverManager::Describe(engine::TypeInfo<ScrewDriverManager>& t) {
  t.Field("rodScrews", &ScrewDriverManager::rodScrews)
      .Field("screwsTray", &ScrewDriverManager::screwsTray)
      .Field("screwDriverTray", &ScrewDriverManager::screwDriverTray)
      .Method("ScewReached", &ScrewDriverManager::ScewReached)
      .Method("EnableScrewDriver", &ScrewDriverManager::EnableScrewDriver)
      .Check(CheckScrewManager);
}

bool ScrewDriverManager::IsOpen(const GameObject* hole) const {
  return procedure::Contains(rodScrews, hole);
}

void ScrewDriverManager::ScewReached(GameObject* hole) {
  if (!hole) return;
  if (GameObject* marker = hole->Child(kOpenMarkerChild)) marker->SetActive(false);
  // Only the screw that fills the last open hole swaps the trays: the list empties once.
  const bool wasOpen = IsOpen(hole);
  // Must follow the reading of wasOpen, because this removal is what closes the hole.
  procedure::RemoveFrom(rodScrews, hole);
  if (wasOpen && rodScrews.empty()) EnableScrewDriver();
}

void ScrewDriverManager::EnableScrewDriver() {
  procedure::SetActive(screwsTray, false);
  procedure::SetActive(screwDriverTray, true);
}

}  // namespace heelwell::game
