/*
 * Copies the player's stored access choices onto the world, at once in FollowAccessSettings and
 * then through a world system at the end of each frame, so a changed setting needs no
 * notification. The system's motion wish is one variable shared by all worlds.
 */
#include "game/state/access_settings.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/core/world_system.hpp"
#include "engine/store/settings_store.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game::access {

namespace {

bool systemPrefersReducedMotion = false;

void Apply(engine::World& world) {
  world.reducedMotion = ReducedMotion(world);
  world.textScale = LargeText(world) ? kLargeTextScale : 1;
}

class AccessFollower : public engine::WorldSystem {
 public:
  void EndOfFrame(engine::World& world) override { Apply(world); }
};

}  // namespace

bool TapMode(engine::World& world) {
  return world.store().GetInt(keys::kTapMode) != 0;
}

bool ReducedMotion(engine::World& world) {
  const engine::SettingsStore& store = world.store();
  // A stored 0 must win over a system wish of true, and GetInt alone could not tell it from a
  // missing key.
  if (!store.HasKey(keys::kReducedMotion)) return systemPrefersReducedMotion;
  return store.GetInt(keys::kReducedMotion) != 0;
}

void SetSystemPrefersReducedMotion(bool prefers) {
  systemPrefersReducedMotion = prefers;
}

void FollowAccessSettings(engine::World& world) {
  Apply(world);
  if (!world.GetSystem<AccessFollower>()) world.AddSystem(std::make_unique<AccessFollower>());
}

bool LargeText(engine::World& world) {
  return world.store().GetInt(keys::kLargeText) != 0;
}

}  // namespace heelwell::game::access
