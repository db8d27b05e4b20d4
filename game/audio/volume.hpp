#pragma once
// Volumes as the game's sound players take them from buttons and the settings store.
#include <algorithm>
#include <cmath>

namespace heelwell::game {

// Kept within 0..1; a value that is not a number counts as 0 (silence), so a damaged or edited
// store can neither deafen the player nor make a player refuse its sound.
inline float ClampVolume(float volume) {
  return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace heelwell::game
