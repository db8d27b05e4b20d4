#pragma once
// Every key of the player's state in the settings store, and the ranges of the stored numbers.
//
// Keys are compared exactly (case matters). A missing key reads as the reader's default: 0, 0.0,
// empty text, or 1.0 for "SoundVolume".
#include <string_view>

namespace heelwell::game::keys {

// int: the coin wallet; never below 0.
inline constexpr char kTotalCoins[] = "TotalCoins";
// int: the chosen level, 0 .. the last level of the gameplay scene's level list.
inline constexpr char kSelectedLevel[] = "SelectedLevel";
// int: the highest unlocked level, 0 .. the last level of the gameplay scene's level list.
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

// int, one key for each level: "BestStars" and the level's number ("BestStars0", "BestStars10"),
// the best stars of that level, 0 .. kMaxStars (game/levelplay/level_stars).
inline constexpr char kBestStarsPrefix[] = "BestStars";

// Every key above but the per-level ones, which IsOwnKey also knows.
inline constexpr std::string_view kOwnKeys[] = {
    kTotalCoins, kSelectedLevel, kUnlockedLevels, kSelectedCharacter,
    kRewardType, kSoundVolume,   kMusicVolume,    kGameToShow,
};
// int: 1 once the player has ticked the splash screen's privacy notice; it is not shown again.
inline constexpr char kPrivacyNoticeAccepted[] = "PrivacyNoticeAccepted";

// Values of kRewardType.
inline constexpr char kRewardCoins[] = "Coins";
inline constexpr char kRewardTime[] = "Time";

// Levels are numbered from 0 everywhere: in the store, on the level buttons, in analytics. How
// many there are is content: the gameplay scene's level list (game/levelplay/level_list).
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
// int: 1 plays the tools by taps (tap a tool, then its target); 0 (missing) by dragging.
inline constexpr char kTapMode[] = "TapMode";
// int: 1 calms the screen (no shake, no pulsing, a still burst for the fireworks, short tweens),
// 0 keeps the full motion; missing follows the system's wish (the page's reduced motion).
inline constexpr char kReducedMotion[] = "ReducedMotion";
// int: 1 draws the texts larger; 0 (missing) at their authored size.
inline constexpr char kLargeText[] = "LargeText";

inline constexpr std::string_view kSettingsPanelKeys[] = {
    kMusicVolumeSetting, kEffectsVolumeSetting, kRelaxedMode, kLanguage, kTapMode, kReducedMotion,
    kLargeText};

// True for a key of the game's own state: one of kOwnKeys, kSettingsPanelKeys or
// kPrivacyNoticeAccepted, or a per-level
// key for any level number (the levels are content, so their count is not known here). Any other
// key in the store is the counter of one cross-promotion game, which the cross-promotion removes
// once that game's line is no longer in use, and no catalogue game may be named like one of these.
constexpr bool IsOwnKey(std::string_view key) {
  for (std::string_view own : kOwnKeys)
    if (key == own) return true;
  for (std::string_view own : kSettingsPanelKeys)
    if (key == own) return true;
  if (key == kPrivacyNoticeAccepted) return true;
  const std::string_view prefix = kBestStarsPrefix;
  if (!key.starts_with(prefix) || key.size() == prefix.size()) return false;
  for (char c : key.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace heelwell::game::keys
