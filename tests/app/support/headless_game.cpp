#include "support/headless_game.hpp"

#include "engine/core/world.hpp"

namespace heelwell::testing {

HeadlessGame::HeadlessGame(app::AppOptions options) {
  options.headless = true;
  options.dataDir = dir_.path();
  game_ = app::GameRuntime::Create(options, &error_);
}

HeadlessGame::~HeadlessGame() = default;

bool HeadlessGame::Until(const std::function<bool()>& done, double seconds) {
  const double end = game_->world().time().time + seconds;
  while (!done()) {
    if (game_->world().time().time >= end || !game_->Frame()) return done();
  }
  return true;
}

void HeadlessGame::Play(double seconds) {
  Until([] { return false; }, seconds);
}

}  // namespace heelwell::testing
