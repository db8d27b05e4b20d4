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
// Texts drawn larger: this many times their size, wherever they fit their box so.
inline constexpr float kLargeTextScale = 1.3f;
bool LargeText(engine::World& world);

// Keeps the world's reduced motion and text scale (engine::World) on the player's choices, from
// now on and at the end of every frame. Safe to call twice.
void FollowAccessSettings(engine::World& world);

}  // namespace heelwell::game::access
