#pragma once
// `heelwell --replay PATH`: plays a recorded session headless, in a data folder of its own that is
// made from the recording and removed afterwards (never the player's), feeding it the recorded
// frame times, pointer, window events and HTTP answers, and compares the game's state with the
// recorded digests.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/command_line.hpp"

namespace heelwell::app {

struct ReplayReport {
  enum class Outcome { kMatched, kDiverged, kUnusable };
  Outcome outcome = Outcome::kUnusable;
  uint64_t frames = 0;     // frames played
  uint64_t checksums = 0;  // digests that matched
  std::string message;     // what went wrong, one line; empty when matched
};

// Replays `options.replay` with the content of `options` (ContentDir).
ReplayReport ReplaySession(const AppOptions& options);

// Prints "replay: N frames, M checksums match" and returns 0; at a divergence prints where and
// returns 1; a recording that cannot be used (missing, cut, damaged, another version or other
// content) gives one line on stderr and 2.
int RunReplay(const AppOptions& options);

}  // namespace heelwell::app
