// Sessions recorded in real windows, on a virtual X display, replay exactly: at the size the window
// takes on a small laptop screen and on a tall one, and when the player resizes it while playing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay.hpp"
#include "app/recording/session_recording.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "support/headless_game.hpp"
#include "support/run_heelwell.hpp"
#include "support/scratch_dir.hpp"
#include "support/virtual_display.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// The window sizes a recording saw, in order.
std::vector<std::string> SizeEvents(const fs::path& file) {
  std::string error;
  const std::optional<SessionRecording> recording = ReadSession(file, "", &error);
  EXPECT_TRUE(recording) << error;
  std::vector<std::string> sizes;
  if (!recording) return sizes;
  for (const RecordedFrame& frame : recording->frames)
    for (const std::string& event : frame.keys)
      if (event.starts_with("size ")) sizes.push_back(event);
  return sizes;
}

// Where the menu's Play button and the level selection's way back are in a 540x960 frame, as
// fractions of the game's view: a press lands on them only where the window maps it so.
struct MenuSpots {
  engine::Vec2 play, back;
};

const MenuSpots& Spots() {
  static const MenuSpots spots = [] {
    MenuSpots found{};
    testing::HeadlessGame game;
    EXPECT_TRUE(game.made()) << game.error();
    engine::World& world = game->world();
    auto press = [&](std::string_view component, std::string_view method, engine::Vec2* at) {
      std::optional<engine::Vec2> pixel;
      game.Until([&] { return (pixel = ButtonPixel(game.game(), component, method)).has_value(); },
                 10);
      EXPECT_TRUE(pixel) << method;
      if (!pixel) return;
      if (at) *at = {pixel->x / 540, pixel->y / 960};
      world.pointer().screenPosition = *pixel;
      world.pointer().down = true;
      game->Frame();
      world.pointer().down = false;
      game->Frame();
    };
    press("SplashManager", "Tapped", nullptr);
    press("MainMenuManager", "PlayButton", &found.play);
    press("MainMenuManager", "GotoMenu", &found.back);
    return found;
  }();
  return spots;
}

// The window pixel of a point of the game's view (fractions of it), letterboxed as the window
// shows the 9:16 view.
std::pair<int, int> InWindow(engine::Vec2 at, int width, int height) {
  const double viewHeight = std::min<double>(height, width * 16.0 / 9.0);
  const double viewWidth = viewHeight * 9.0 / 16.0;
  return {static_cast<int>((width - viewWidth) / 2 + at.x * viewWidth),
          static_cast<int>((height - viewHeight) / 2 + at.y * viewHeight)};
}

struct WindowCase {
  const char* name;
  int screenWidth, screenHeight;
  std::pair<int, int> window;                // the size the window opens at
  std::vector<std::pair<int, int>> resizes;  // by the player, while playing
  std::vector<std::string> recordedSizes;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowRecordingTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowRecordingTest, ASessionInARealWindowReplaysExactly) {
  const WindowCase& c = GetParam();
  testing::VirtualDisplay display(c.screenWidth, c.screenHeight);
  ASSERT_TRUE(display.started()) << "no virtual display: is Xvfb installed (tools/install-deps)?";
  testing::ScratchDir dir("heelwell-window");
  {
    testing::WindowGame game(display, "--data-dir data --crosspromo-demo --record w.rec",
                             dir.path());
    ASSERT_TRUE(game.WaitForWindow()) << game.output();
    EXPECT_EQ(game.WindowSize(), c.window);
    auto [width, height] = c.window;
    auto click = [&](engine::Vec2 at) {
      const auto [x, y] = InWindow(at, width, height);
      game.Click(x, y, 1.0);
    };
    // The splash (its loading bar filled) tapped, the menu's Play pressed, and back again: each
    // press counts only where the window maps it.
    game.Wait(2);
    game.Click(width / 2, height / 2, 1.0);
    game.Wait(1);
    click(Spots().play);
    for (const auto& [w, h] : c.resizes) {
      game.Resize(w, h);
      width = w;
      height = h;
    }
    click(Spots().back);
    click(Spots().play);
    game.Wait(1);
    EXPECT_EQ(game.Close(), 0) << game.output();
  }
  EXPECT_EQ(SizeEvents(dir.path() / "w.rec"), c.recordedSizes);
  const testing::HeelwellRun replay = testing::RunHeelwell("--replay w.rec", dir.path());
  EXPECT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_NE(replay.output.find("checksums match"), std::string::npos) << replay.output;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowRecordingTest,
    ::testing::Values(WindowCase{"SmallLaptop", 1366, 768, {378, 672}, {}, {"size 378 672"}},
                      WindowCase{"TallScreen", 1080, 1920, {972, 1728}, {}, {"size 972 1728"}},
                      WindowCase{"ResizedWhilePlaying",
                                 1366,
                                 768,
                                 {378, 672},
                                 {{600, 700}, {300, 500}},
                                 {"size 378 672", "size 600 700", "size 300 500"}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace heelwell::app
