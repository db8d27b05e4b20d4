#include "game/state/access_settings.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game::access {

namespace {
bool systemPrefersReducedMotion = false;
}  // namespace

bool TapMode(engine::World& world) {
  return world.store().GetInt(keys::kTapMode) != 0;
}

bool ReducedMotion(engine::World& world) {
  const engine::SettingsStore& store = world.store();
  if (!store.HasKey(keys::kReducedMotion)) return systemPrefersReducedMotion;
  return store.GetInt(keys::kReducedMotion) != 0;
}

void SetSystemPrefersReducedMotion(bool prefers) {
  systemPrefersReducedMotion = prefers;
}

bool LargeText(engine::World& world) {
  return world.store().GetInt(keys::kLargeText) != 0;
}

}  // namespace heelwell::game::access
