#pragma once
// The check of every scene and template while the splash's loading bar runs: one file a frame,
// after the frame is drawn, so the first frame comes as soon as without it (all of the game's
// files are checked in about a second, the bar runs for more than two). Headless runs check the
// same files in the same frames, so they stay a function of seed and input. A damaged file ends
// the game before a player can reach it: every error is printed and, in a window, one message
// box names the files.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::engine {
class ContentCheck;
class World;
}  // namespace heelwell::engine

namespace heelwell::app {

class SplashContentCheck {
 public:
  static constexpr size_t kFilesPerFrame = 1;

  explicit SplashContentCheck(engine::World& world);
  ~SplashContentCheck();

  // This frame's share of the check; true once every file is checked.
  bool Step();
  bool done() const;
  const std::vector<engine::ContentError>& errors() const;

  // The message box's text: what happened and the damaged files by name.
  static std::string MessageFor(const std::vector<engine::ContentError>& errors);

 private:
  std::unique_ptr<engine::ContentCheck> check_;
};

}  // namespace heelwell::app
