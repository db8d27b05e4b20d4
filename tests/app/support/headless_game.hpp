#pragma once
// The game as `heelwell --headless` makes it (the real store, sound, simulated ad network and
// consent, the offscreen frame), with a data folder of its own, and frames played by game time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/game_runtime.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::testing {

class HeadlessGame {
 public:
  // `options` as the command line would give them; headless and the data folder are set here.
  explicit HeadlessGame(app::AppOptions options = {});
  ~HeadlessGame();

  // False (with the reason) when the game could not be made.
  bool made() const { return game_ != nullptr; }
  const std::string& error() const { return error_; }
  app::GameRuntime& game() { return *game_; }
  app::GameRuntime* operator->() { return game_.get(); }

  // Frames until `done` holds or `seconds` of game time have passed; whether it holds.
  bool Until(const std::function<bool()>& done, double seconds);
  void Play(double seconds);

  // A finger's tap on the button that calls `component`.`method` (with `arg`, when given), once it
  // can be pressed within 10 s of game time; whether it could.
  bool Tap(std::string_view component, std::string_view method,
           std::optional<int> arg = std::nullopt);
  // From the splash of a fresh game to the first frame of `level` (unlocked beforehand), with an
  // interstitial loaded, so that it comes as the level starts; empty, or what went wrong.
  std::string StartLevelWithAnInterstitialComing(int level);

 private:
  ScratchDir dir_;
  std::string error_;
  std::unique_ptr<app::GameRuntime> game_;
};

}  // namespace heelwell::testing
