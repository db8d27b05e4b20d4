#pragma once
// Every key of the player's state in the settings store, and the ranges of the stored numbers.
//
// Keys are compared exactly (case matters). A missing key reads as the reader's default: 0, 0.0,
// empty text, or 1.0 for "SoundVolume".
#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace heelwell::game::keys {

// int: the coin wallet; never below 0.
inline constexpr char kTotalCoins[] = "TotalCoins";
// int: the chosen level, 0 .. kLevelCount - 1.
inline constexpr char kSelectedLevel[] = "SelectedLevel";
// int: the highest unlocked level, 0 .. kLevelCount - 1.
inline constexpr char kUnlockedLevels[] = "UnlockedLevels";
// int: the chosen patient, 0 .. kCharacterCount - 1.
inline constexpr char kSelectedCharacter[] = "SelectedCharacter";
// text: what the pending rewarded ad grants, kRewardCoins or kRewardTime; never cleared.
inline constexpr char kRewardType[] = "RewardType";
// float: the master volume, 1.0 (sound on, also when missing) or 0.0.
inline constexpr char kSoundVolume[] = "SoundVolume";
// float: the last music volume set; written, never read back.
inline constexpr char kMusicVolume[] = "MusicVolume";
// int: position of the next cross-promotion game to consider. Each offered game has a key of its
// own, named by its package text (0: not yet offered in this cycle, 1: offered or opened).
inline constexpr char kGameToShow[] = "GameToShow";

// Every key above. Any other key in the store is the counter of one cross-promotion game, which
// the cross-promotion removes once that game's line is no longer in use.
inline constexpr std::string_view kOwnKeys[] = {
    kTotalCoins, kSelectedLevel, kUnlockedLevels, kSelectedCharacter,
    kRewardType, kSoundVolume,   kMusicVolume,    kGameToShow,
};
// Own keys numbered by level: the prefix and the level's number ("BestStars3"); see IsOwnKey.
inline constexpr std::string_view kPerLevelKeyPrefixes[] = {"BestStars"};

// Values of kRewardType.
inline constexpr char kRewardCoins[] = "Coins";
inline constexpr char kRewardTime[] = "Time";

// Levels are numbered 0 to 9 everywhere: in the store, on the level buttons, in analytics.
inline constexpr int kLevelCount = 10;
inline constexpr int kLastLevel = kLevelCount - 1;
// Patients of the menu's patient list; the gameplay scene has one body for each.
inline constexpr int kCharacterCount = 4;

// ---- The settings panel of the main menu. Missing keys leave the game as it plays without them.

// float 0..1: the player's music volume, on top of the master volume (1.0 when missing). Not the
// same as kMusicVolume, which the scenes set for themselves.
inline constexpr char kMusicVolumeSetting[] = "MusicVolumeSetting";
// float 0..1: the player's volume of every other sound, on top of the master volume (1.0 when
// missing).
inline constexpr char kEffectsVolumeSetting[] = "EffectsVolumeSetting";
// int: 1 plays levels without the clock (hidden, it never runs out); 0 (missing) with it.
inline constexpr char kRelaxedMode[] = "RelaxedMode";
// text: the chosen language's code from strings/languages.json; empty follows the system.
inline constexpr char kLanguage[] = "Language";

inline constexpr std::string_view kSettingsPanelKeys[] = {
    kMusicVolumeSetting, kEffectsVolumeSetting, kRelaxedMode, kLanguage};

// Whether `key` is one of the game's own: kOwnKeys, kSettingsPanelKeys, or a key numbered by
// level (kPerLevelKeyPrefixes and digits, "BestStars3"). Every other key of the store is the
// counter of one cross-promotion game.
inline bool IsOwnKey(std::string_view key) {
  auto in = [key](const auto& list) { return std::find(std::begin(list), std::end(list), key) != std::end(list); };
  if (in(kOwnKeys) || in(kSettingsPanelKeys)) return true;
  for (std::string_view prefix : kPerLevelKeyPrefixes) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    const std::string_view number = key.substr(prefix.size());
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  }
  return false;
}

}  // namespace heelwell::game::keys
