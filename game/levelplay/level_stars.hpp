#pragma once
// Stars for a completed level, by the share of its time still on the clock: three for half or
// more, two for a quarter or more, one for finishing at all. The best result of each level is
// kept in the store ("BestStars<level>", 0 while never finished) and only ever goes up.
#include <string>

namespace heelwell::engine {
class SettingsStore;
}

namespace heelwell::game {

inline constexpr int kMaxStars = 3;

int StarsFor(float secondsLeft, int levelSeconds);
std::string BestStarsKey(int level);
int BestStars(const engine::SettingsStore& store, int level);
// Keeps `stars` as the level's best when it beats the stored one; returns the best.
int RecordStars(engine::SettingsStore& store, int level, int stars);
// "★★☆" for two of three; empty for none.
std::string StarsText(int stars);

}  // namespace heelwell::game
