#pragma once
// The autoplay: plays the game from the splash through the levels with the pointer alone, as a
// player would. Every action is a finger in window pixels, one frame at a time (press, drag, rub,
// tap); the scene is read only to find where things are: the buttons by what they call, the
// current tool (a draggable tool that can be pressed) and its targets (what its contact point
// looks for, or the procedure's own list of what is left).
//
// Phases, each bounded so that nothing ever hangs:
//   splash       the consent form is answered if it is shown, then the screen is tapped
//   menu         the play button, then the level button of the next level (full-screen ads are
//                left alone until they close themselves)
//   level        tasks done one tool at a time until the fireworks; a level that takes longer
//                than its own time plus a margin counts as failed and the run stops there
//   back         the level-complete panel's menu button
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "engine/core/math.hpp"

namespace heelwell::app {

class GameRuntime;

struct AutoplayOptions {
  std::optional<int> level;             // only this level; otherwise every level in turn
  std::filesystem::path screenshotDir;  // empty: no screenshots
  float marginSeconds = 30;             // over a level's own time before it counts as failed
  std::function<void()> afterFrame;     // called after every frame the driver plays (to watch it)
  // Where the finger goes before each frame (window pixels, pressed or not). Empty: straight into
  // the world's pointer; the page sends real pointer events to its canvas instead.
  std::function<void(engine::Vec2 pixel, bool down)> finger;
  // Plays in tap mode (stored as the player's setting before the first frame): taps only, the
  // finger never moving while it is down.
  bool tapMode = false;
};

struct AutoplayLevel {
  int level = 0;
  bool completed = false;
  double gameSeconds = 0;  // from the level's first frame to its fireworks
};

struct AutoplayReport {
  std::vector<AutoplayLevel> levels;  // the levels played, in order
  int wanted = 0;                     // how many levels were to be played
  int completed() const;
  bool allCompleted() const { return wanted > 0 && completed() == wanted; }
};

// Plays on a game that has just been made (at the splash). Writes one line per level to `out`
// ("level 3 completed in 41.2 s") and the summary line.
AutoplayReport PlayThrough(GameRuntime& game, const AutoplayOptions& options, std::FILE* out);

// The same play-through a level at a time, for a caller that must hand control back between
// levels (the page, which shows nothing while a call runs). PlayThrough runs one to its end.
class AutoplayRun {
 public:
  AutoplayRun(GameRuntime& game, const AutoplayOptions& options, std::FILE* out);
  ~AutoplayRun();
  // Plays the next level (the first call passes the splash first). False once the run is over:
  // its summary line is written and the report is whole.
  bool Next();
  const AutoplayReport& report() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Plays the level that the gameplay scene is running (or about to run), without the menus: the
// same hands as PlayThrough, for tools and tests that start a level directly.
AutoplayLevel PlayCurrentLevel(GameRuntime& game, const AutoplayOptions& options);

// Takes over the game wherever it stands (a level paused, timed out or failed, an ad up, the
// menu) and plays on until a level's fireworks, as a player who wants to finish would: the menu
// back into `level`, the pause panel's Resume, a time-out answered with coins (with a rewarded ad
// for coins when there are too few) or an ad for time, giving up and restarting when no answer
// helps; otherwise the level's tasks. Not completed when `seconds` of game time were not enough.
AutoplayLevel FinishLevel(GameRuntime& game, int level, double seconds,
                          const AutoplayOptions& options = {});

// The window pixel where a press reaches the live button that calls `component`.`method` (with
// `arg`, when given), if one is on screen and nothing covers its centre: for scripted sessions.
std::optional<engine::Vec2> ButtonPixel(GameRuntime& game, std::string_view component,
                                        std::string_view method,
                                        std::optional<int> arg = std::nullopt);

}  // namespace heelwell::app
