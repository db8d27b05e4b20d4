/*
 * Rates a finished level from its remaining time and keeps the best rating per level in the
 * settings store, clamped to 0 through kMaxStars on both read and write.
 */
#include "game/levelplay/level_stars.hpp"

#include <algorithm>

#include "engine/store/settings_store.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

int StarsFor(float secondsLeft, int levelSeconds) {
  // Returning here also keeps zero out of the division below.
  if (levelSeconds <= 0) return kMaxStars;
  // Time bought or watched for can lift the clock past the level's own: still at most three.
  const float share = std::clamp(secondsLeft / static_cast<float>(levelSeconds), 0.0f, 1.0f);
  // With 90 s, 45 s left gives 0.5 and three stars, 30 s gives 0.33 and two, 20 s gives 0.22 and
  // one.
  if (share >= 0.5f) return 3;
  if (share >= 0.25f) return 2;
  return 1;
}

std::string BestStarsKey(int level) {
  return keys::kBestStarsPrefix + std::to_string(level);
}

int BestStars(const engine::SettingsStore& store, int level) {
  return std::clamp(store.GetInt(BestStarsKey(level)), 0, kMaxStars);
}

int RecordStars(engine::SettingsStore& store, int level, int stars) {
  stars = std::clamp(stars, 0, kMaxStars);
  const int best = BestStars(store, level);
  if (stars <= best) return best;
  store.SetInt(BestStarsKey(level), stars);
  return stars;
}

std::string StarsText(int stars) {
  if (stars <= 0) return {};
  std::string text;
  for (int i = 0; i < kMaxStars; ++i) text += i < stars ? "\u2605" : "\u2606";
  return text;
}

}  // namespace heelwell::game
