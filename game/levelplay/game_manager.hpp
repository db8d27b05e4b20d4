#pragma once
// The level controller of the gameplay scene: builds the level's tasks and hands them out one at
// a time, runs the level clock and the coin wallet, and ends the level in success or failure.
//
// Calling order in a level: Awake (registers `instance`, music at 0.2, banner), Start
// (InitializeGame, GetLevel, which ends in GetTask; the patient's body; "LevelStarted"), then one
// TaskCompeleted per task, each followed by GetTask, SwitchToFrontFoot or LevelCompleted.
// SwitchToFrontFoot hides the sole view's patient and seats the same patient behind the front
// foot (frontViewCharacters), unless the level brings its own artwork.
//
// Frames of the clock (Update), while the level is not completed:
//   time >= 0   the frame time is taken off (unless paused, or while the advertising covers the
//               level: a full-screen ad or its loading panel), then the label shows the whole
//               seconds left, truncated: a 90 s level reads 89 in its first frame, 0 in its last
//               second
//   time < 0    Timeout raises the time-out panel, again every frame; the label keeps its text
// In relaxed mode (keys::kRelaxedMode, read at the start) the clock is hidden and counts down to
// 0 at most: it never runs out, so the time-out never comes; the stars still go by the time left.
//
// Frames of the outcomes (timed sequences, game time):
//   LevelCompleted      fireworks now; 2 s later the interstitial request (one frame later),
//                       unlocking, +50 coins, the level-complete panel, the clock frozen,
//                       "LevelCompleted"
//   LevelFailed, Pause  the interstitial request in the next frame
//   GotoMenu            loading overlay now, the menu scene 2 s later
//   Restart             loading overlay now, the gameplay scene again in the next frame
//   NextLevel           the next level (0 after the last) in the next frame
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/reward_receiver.hpp"

namespace heelwell::game {

class GameManager : public engine::Component, public RewardReceiver {
 public:
  // One level as authored with the scene.
  struct Level {
    std::vector<engine::Ref<engine::GameObject>> objectivesBackFoot;  // task templates, in order
    bool willSwitchFootSide = false;  // continues on the front foot after the back foot
    int32_t levelCompletionTime = 0;  // seconds on the clock
    bool disableDefaultFeed = false;  // own artwork: no default feet, no body, no tools shown
    bool hideBanner = false;
    std::vector<engine::Ref<engine::GameObject>> objectivesFrontFoot;  // with willSwitchFootSide
    static void Describe(engine::TypeInfo<Level>& t);
  };

  // Price of extra time, coins for a rewarded coin ad and for a completed level.
  static constexpr int kExtraTimePrice = 50;
  static constexpr int kExtraTimeSeconds = 60;
  static constexpr int kRewardCoins = 50;
  static constexpr int kLevelCompleteCoins = 50;
  static constexpr float kMusicVolume = 0.2f;
  static constexpr float kCompleteDelay = 2.0f;  // fireworks before the panel
  static constexpr float kMenuDelay = 2.0f;      // loading overlay before the menu loads
  static constexpr float kInterstitialRest = 1.0f;

  // The live level controller (empty when its scene is gone).
  static inline engine::Ref<GameManager> instance;

  // Fields in declared order.
  engine::Ref<engine::GameObject> FrontFoot;
  engine::Ref<engine::GameObject> BackFoot;
  std::vector<engine::Ref<engine::GameObject>> currentTasksListFrontFoot;
  // Entries stay after their task is finished, whether or not the object still exists.
  std::vector<engine::Ref<engine::GameObject>> currentTasksListBackFoot;
  int32_t levelIndex = 0;
  // One body per patient, all children of the character group, all inactive as authored.
  std::vector<engine::Ref<engine::GameObject>> characters;
  int32_t taskIndex = 0;
  bool switchedToFrontFoot = false;
  std::vector<Level> levels;  // indexed by the stored level number
  engine::Ref<engine::GameObject> levelCompletePanel;
  engine::Ref<engine::GameObject> levelFailPanel;
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> loading;
  engine::Ref<engine::GameObject> timeoutPanel;
  engine::Ref<engine::GameObject> outOfCashPanel;
  engine::Ref<engine::GameObject> progressPanel;  // authored; no operation uses it
  engine::Ref<engine::GameObject> fireworks;
  bool levelCompleted = false;
  float currentTime = 0;  // seconds left
  engine::Ref<engine::Text> timeCounterText;
  engine::Ref<engine::Slider> progressBarImage;  // driven by the spray procedure
  bool runningTime = true;
  // The patients for the top-of-foot view, one per patient in a group of their own, all inactive
  // as authored: the one chosen sits behind the front foot once the level turns to it. Optional.
  std::vector<engine::Ref<engine::GameObject>> frontViewCharacters;
  // The clock's place on the level screen (its pill with the label), hidden in relaxed mode.
  // Optional.
  engine::Ref<engine::GameObject> clockPanel;
  // Not authored: the stars of this visit's completion (level_stars.hpp), 0 before it.
  int32_t starsEarned = 0;

  static void Describe(engine::TypeInfo<GameManager>& t);

  void Awake() override;
  void Start() override;
  void Update() override;

  // ---- task sequencer
  void InitializeGame();
  // Builds the task objects of level `levelIndex` and hands out the first task.
  void GetLevel();
  // Shows the tool of the current task.
  void GetTask();
  // A procedure's report: `go` (its task object or a part of it) is destroyed and the sequence
  // moves one task on, whichever object was reported.
  void TaskCompeleted(engine::GameObject* go);
  void SwitchToFrontFoot();

  // ---- clock and coins
  // Sets (not adds) the time left, and takes the time-out panel down.
  void AddTime(int seconds) override;
  void AddTimeByCoins();
  void AddTimeByAd();
  // Adds to the wallet, stopping at the largest storable value instead of wrapping around.
  void AddCoins(int v) override;
  void AddCoinsByAd();

  // ---- outcomes and leaving
  void LevelFailed();
  void LevelCompleted();
  void Pause();
  // The game was left (its window lost the focus or was minimised): a level under way pauses, as
  // if its pause button had been pressed; at its end, or already paused, nothing changes.
  void PauseIfPlaying();
  void Resume();
  void GotoMenu();
  void Restart();
  void NextLevel();
  void MoreGames();

  // The running level's record, or null when the stored number has none.
  const Level* CurrentLevel() const;
  // The number of the last level of the list (0 when it is empty).
  int LastLevel() const;
  // The group that holds the character bodies: the parent of the first body.
  engine::GameObject* CharacterGroup() const;

 private:
  void Timeout();
  // Takes `amount` coins if the wallet holds that many; otherwise changes nothing.
  bool DeductMoney(int amount);
  void PlayFireworks();
  void UnlockNextLevel();
  void LogLevelEvent(const char* parameterName);
  engine::Sequence CompleteSequence();
  engine::Sequence InterstitialSequence();
  engine::Sequence LoadSceneWithAd(int index);

  bool relaxed_ = false;
  // The time running low: the alert sounds once and the clock's figures turn red from this many
  // seconds left on, back to their own colour when time is added above it.
  static constexpr float kLowTimeSeconds = 10;
  void ShowTimeLow(bool low);
  bool timeLow_ = false;
  engine::Color clockColor_{};
};

}  // namespace heelwell::game
