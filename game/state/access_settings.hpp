#pragma once
// The player's settings for playing without dragging, without motion and with larger text, read
// where the game acts on them (the keys are in game/state/settings_keys.hpp).
namespace heelwell::engine {
class World;
}

namespace heelwell::game::access {

// Tools are taken and brought by taps instead of drags.
bool TapMode(engine::World& world);
// No shake, no pulsing, a still burst for the fireworks, short tweens: the stored choice, or
// without one the system's wish (the page's reduced motion, given at start-up).
bool ReducedMotion(engine::World& world);
void SetSystemPrefersReducedMotion(bool prefers);
// Texts drawn larger.
bool LargeText(engine::World& world);

// Keeps the world's reduced motion (engine::World::reducedMotion) on the player's choice, from now
// on and at the end of every frame. Safe to call twice.
void FollowReducedMotion(engine::World& world);

}  // namespace heelwell::game::access
