/*
 * Steps a real game from a test, with waits measured on the world's own clock, so a slow machine
 * plays the same span of game time. Taps and the walk into a level both wait through Until, which
 * runs the frames itself. Check made() first: these calls use the game without testing for null.
 */
#include "support/headless_game.hpp"

#include "app/autoplay.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"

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
    // The last Frame may have made `done` true even as it returned false, so it is asked once
    // more.
    if (game_->world().time().time >= end || !game_->Frame()) return done();
  }
  return true;
}

void HeadlessGame::Play(double seconds) {
  Until([] { return false; }, seconds);
}

bool HeadlessGame::Tap(std::string_view component, std::string_view method,
                       std::optional<int> arg) {
  std::optional<engine::Vec2> pixel;
  // Looked up anew before each frame, so the press lands where the button is at that moment.
  if (!Until([&] { return (pixel = app::ButtonPixel(*game_, component, method, arg)).has_value(); },
             10))
    return false;
  engine::PointerInput& pointer = game_->world().pointer();
  pointer.screenPosition = *pixel;
  pointer.down = true;
  // Down and up each need a frame of their own; without this one the game would never see the
  // press.
  game_->Frame();
  pointer.down = false;
  game_->Frame();
  return true;
}

std::string HeadlessGame::StartLevelWithAnInterstitialComing(int level) {
  constexpr int kMenuScene = 1;
  if (!Tap("SplashManager", "Tapped")) return "the splash took no tap";
  if (!Until([&] { return game_->world().scenes().activeSceneBuildIndex() == kMenuScene; }, 10))
    return "the menu never came";
  auto ads = [] { return game::AdsInappManager::instance.Get(); };
  if (!Until([&] { return ads() && ads()->IsInterstitialReady(); }, 30))
    return "no interstitial loaded";
  if (!Tap("MainMenuManager", "PlayButton")) return "no Play button";
  if (!Tap("MainMenuManager", "SelectLevel", level)) return "no button for the level";
  if (!Until([] { return game::GameManager::instance.Get() != nullptr; }, 10))
    return "the level never began";
  game_->Frame();
  return {};
}

}  // namespace heelwell::testing
