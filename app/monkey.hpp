#pragma once
// The monkey: a finder of soft-locks. From a seed it plays a level with random but valid input
// (taps and drags anywhere, the buttons on screen, Escape, the pause button, the level clock left
// to run out, focus lost and back, the window sent away and back, all while the simulated ad
// network fills, fails and answers late by a fault profile the seed picks), then hands the game to
// the autoplay (FinishLevel), which must finish a level from wherever the monkey left it. A run
// it cannot finish is a soft-lock: a state a player could not leave. The game is headless, so a
// run is a function of its seed: the same seed finds the same soft-lock again, and its recording
// (`--replay`) shows it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace heelwell::app {

struct MonkeyOptions {
  uint64_t seed = 1;
  std::filesystem::path dataDir;    // the game's data folder (a fresh one per run)
  std::filesystem::path recording;  // empty: the run is not recorded
  std::optional<int> level;         // the level played; none: the seed picks one
  double burstSeconds = 0;          // of random input; 0: the seed picks 5 to 40 s
  double finishSeconds = 400;       // for the autoplay to finish a level after the burst
};

struct MonkeyRun {
  uint64_t seed = 0;
  int level = -1;         // the level the monkey played
  std::string ads;        // the ad network's fault profile (`--ads`)
  int coins = 0;          // the wallet the level began with
  bool finished = false;  // the autoplay finished a level after the burst
  std::string trace;      // what the monkey did, one word an action (for the report of a soft-lock)
  std::string stuck;      // where the game stood when the autoplay gave up
  // What the run went through, burst and finish: "paused", "time-out", "out of cash",
  // "failed", "ad" (a full-screen ad on screen), "rewarded ad" (one of them rewarded),
  // "no ad" (the no-ad panel), "menu" (the level was left for the menu).
  std::set<std::string> seen;
  std::string error;  // the game could not be made or reach the level
};

MonkeyRun RunMonkey(const MonkeyOptions& options);

}  // namespace heelwell::app
