#pragma once
// `heelwell --replay PATH`: plays a recorded session headless, in a data folder of its own that is
// made from the recording and removed afterwards (never the player's), feeding it the recorded
// frame times, pointer, window events and HTTP answers, and compares the game's state with the
// recorded digests.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.hpp"

namespace heelwell::app {

struct ReplayReport {
  enum class Outcome { kMatched, kDiverged, kUnusable };
  Outcome outcome = Outcome::kUnusable;
  uint64_t frames = 0;       // frames played
  uint64_t checksums = 0;    // digests that matched
  uint64_t checkedUpTo = 0;  // frames played when the last of them was taken
  // A recording cut off by a kill or a crash: the frames it holds. It is replayed up to its last
  // digest and matches when every digest up to there does.
  std::optional<uint64_t> cutAfter;
  std::string message;  // what went wrong, one line; empty when matched
};

// Replays `options.replay` with the content of `options` (ContentDir).
ReplayReport ReplaySession(const AppOptions& options);

// Prints "replay: N frames, M checksums match" (or, for a recording cut off, "replay: cut off after
// N frames; M checksums match up to frame K") and returns 0; at a divergence prints where and
// returns 1; a recording that cannot be used (missing, damaged, beyond the game's limits, checking
// nothing, another version or other content) or no folder for the replay's data gives one line on
// stderr and 2.
int RunReplay(const AppOptions& options);

}  // namespace heelwell::app
