#pragma once
// What a player does, for tests of the whole game: tap a button once it is on screen, or go
// through the menus into a level (the autoplay's hands, stopping as the level begins).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/render/render_list.hpp"

namespace heelwell::testing {

// Taps the button that calls `component`.`method` once it is on screen and uncovered, waiting at
// most `frames` frames for it; false if it never came.
bool TapButton(app::GameRuntime& game, std::string_view component, std::string_view method,
               int frames = 600);

// The rectangle a drawn item covers, unturned, in the units of its render space.
engine::Rect RectOf(const engine::RenderItem& item);

// Where the interface object `go` lies in the window, in window pixels, whatever covers it.
engine::Rect WindowRectOf(app::GameRuntime& game, const engine::GameObject& go);

// A headless game with its data in `dataDir`, taken from the splash into `level`, which has just
// begun; null (with `error`) when the game could not be made.
std::unique_ptr<app::GameRuntime> GameInLevel(const std::filesystem::path& dataDir, int level,
                                              std::string* error);

// The autoplay's PlayThrough, with what it prints caught as text.
struct CaughtPlay {
  app::AutoplayReport report;
  std::string output;
};
CaughtPlay PlayThroughCaught(app::GameRuntime& game, const app::AutoplayOptions& options);

}  // namespace heelwell::testing
