/*
 * Plays the game for a test through its pointer or the autoplay, and works out where things lie on
 * screen. TapButton looks for its button and runs frames until it appears, while GameInLevel and
 * PlayThroughCaught leave the playing to PlayThrough and give it a temporary file to print to. The
 * two rectangle helpers only read the game's state.
 */
#include "support/player_hands.hpp"

#include <cstdio>

#include "app/autoplay.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/canvas_layout.hpp"

namespace heelwell::testing {

bool TapButton(app::GameRuntime& game, std::string_view component, std::string_view method,
               int frames) {
  engine::World& world = game.world();
  // Counts only the frames spent waiting; the tap itself adds two more, one with the finger down
  // and one with it up.
  for (int i = 0; i < frames; ++i) {
    if (std::optional<engine::Vec2> pixel = app::ButtonPixel(game, component, method)) {
      world.pointer().screenPosition = *pixel;
      world.pointer().down = true;
      game.Frame();
      world.pointer().down = false;
      game.Frame();
      return true;
    }
    game.Frame();
  }
  return false;
}

engine::Rect WindowRectOf(app::GameRuntime& game, const engine::GameObject& go) {
  engine::World& world = game.world();
  const auto* render = world.GetSystem<engine::RenderSystem>();
  const engine::Vec2 canvas = render->list().canvasSize;
  const engine::Rect r = engine::CanvasLayout::PlacementOf(go, canvas).rect;
  const engine::Camera* camera = render->MainCamera();
  const engine::Rect view = engine::Camera::Letterbox(
      world.screenWidth(), world.screenHeight(), camera ? camera->aspect : engine::Camera::kAspect);
  // Canvas units become pixels of the letterboxed view: with a view 270 wide starting at x 100 and
  // a canvas 540 wide, sx is 0.5 and canvas x 40 lands at 120.
  const float sx = view.width / canvas.x, sy = view.height / canvas.y;
  return {view.x + r.x * sx, view.y + r.y * sy, r.width * sx, r.height * sy};
}

engine::Rect RectOf(const engine::RenderItem& item) {
  return {item.center.x - item.size.x / 2, item.center.y - item.size.y / 2, item.size.x,
          item.size.y};
}

std::unique_ptr<app::GameRuntime> GameInLevel(const std::filesystem::path& dataDir, int level,
                                              std::string* error) {
  app::AppOptions options;
  options.dataDir = dataDir;
  options.level = level;
  std::unique_ptr<app::GameRuntime> game =
      app::GameRuntime::Create(app::AutoplayGameOptions(options), error);
  if (!game) return nullptr;
  app::AutoplayOptions hands;
  hands.level = level;
  hands.marginSeconds = -1000;  // the level counts as over at once: the hands stop as it begins
  std::FILE* out = std::tmpfile();
  app::PlayThrough(*game, hands, out);
  std::fclose(out);
  return game;
}

CaughtPlay PlayThroughCaught(app::GameRuntime& game, const app::AutoplayOptions& options) {
  CaughtPlay play;
  std::FILE* out = std::tmpfile();
  play.report = app::PlayThrough(game, options, out);
  // The stream stands at its end after the writing, so without this nothing would be read back.
  std::rewind(out);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) play.output += buffer;
  std::fclose(out);
  return play;
}

}  // namespace heelwell::testing
