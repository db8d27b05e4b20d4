// Sessions recorded in real windows, on a virtual X display, replay exactly: at the size the window
// takes on a small laptop screen and on a tall one, when the player resizes it while playing and
// when it goes fullscreen. The flight recorder: a window's game records itself into <data
// dir>/recordings (the last three sessions), unless told not to, and a disk that takes nothing
// stops the recording, not the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay.hpp"
#include "app/recording/flight_recorder.hpp"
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
  bool fullscreen = false;  // F11 pressed while playing: the screen's size then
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
    int width = c.window.first, height = c.window.second;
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
    if (c.fullscreen) {
      game.Key("F11");
      width = c.screenWidth;
      height = c.screenHeight;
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
                                 {"size 378 672", "size 600 700", "size 300 500"}},
                      WindowCase{"FullscreenWhilePlaying",
                                 1366,
                                 768,
                                 {378, 672},
                                 {},
                                 {"size 378 672", "size 1366 768"},
                                 true}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

std::vector<fs::path> Recordings(const fs::path& dataDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dataDir / kFlightRecordingsFolder, ec))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FlightRecorder, AWindowSessionLeavesARecordingThatReplays) {
  testing::VirtualDisplay display(1366, 768);
  ASSERT_TRUE(display.started()) << "no virtual display: is Xvfb installed (tools/install-deps)?";
  testing::ScratchDir dir("heelwell-window");
  {
    testing::WindowGame game(display, "--data-dir data --crosspromo-demo", dir.path());
    ASSERT_TRUE(game.WaitForWindow()) << game.output();
    game.Wait(2);
    game.Click(189, 336, 1.0);
    const auto [x, y] = InWindow(Spots().play, 378, 672);
    game.Click(x, y, 1.0);
    EXPECT_EQ(game.Close(), 0) << game.output();
  }
  const std::vector<fs::path> files = Recordings(dir.path() / "data");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("session-")) << files[0];
  const testing::HeelwellRun replay =
      testing::RunHeelwell("--replay \"" + files[0].string() + "\"", dir.path());
  EXPECT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_NE(replay.output.find("checksums match"), std::string::npos) << replay.output;
}

TEST(FlightRecorder, ANewSessionKeepsTheTwoBeforeItAndRemovesOlderOnes) {
  testing::ScratchDir dir("heelwell-flight");
  const fs::path folder = dir.path() / kFlightRecordingsFolder;
  for (const char* name : {"session-20260101-100000.hwrec", "session-20260102-100000.hwrec",
                           "session-20260103-100000.hwrec", "notes.txt"})
    testing::WriteWholeFile(folder / name, "x");
  std::string error;
  const fs::path fourth = StartFlightRecording(dir.path(), &error);
  ASSERT_FALSE(fourth.empty()) << error;
  EXPECT_EQ(fourth.parent_path(), folder);
  EXPECT_EQ(Recordings(dir.path()),
            (std::vector<fs::path>{folder / "notes.txt", folder / "session-20260102-100000.hwrec",
                                   folder / "session-20260103-100000.hwrec"}))
      << "the oldest went; what is not a recording stays";
  EXPECT_GT(fourth.filename().string(), "session-20260103-100000.hwrec") << fourth;
}

TEST(FlightRecorder, NoRecordKeepsNoneAndAFullDiskStopsTheRecordingNotTheGame) {
  testing::VirtualDisplay display(1366, 768);
  ASSERT_TRUE(display.started()) << "no virtual display: is Xvfb installed (tools/install-deps)?";
  struct Case {
    const char* args;
    int recordingLines;  // of the output
  };
  for (const Case& c : {Case{"--no-record", 0}, Case{"--record /dev/full", 1}}) {
    testing::ScratchDir dir("heelwell-window");
    testing::WindowGame game(display, std::string("--data-dir data --crosspromo-demo ") + c.args,
                             dir.path());
    ASSERT_TRUE(game.WaitForWindow()) << game.output();
    game.Click(189, 336, 1.0);
    game.Wait(2);
    EXPECT_EQ(game.WindowSize(), (std::pair<int, int>{378, 672})) << "the game goes on";
    EXPECT_EQ(game.Close(), 0) << game.output();
    EXPECT_TRUE(Recordings(dir.path() / "data").empty()) << c.args;
    std::istringstream lines(game.output());
    int recording = 0;
    for (std::string line; std::getline(lines, line);)
      if (line.find("recording:") != std::string::npos) {
        ++recording;
        EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
      }
    EXPECT_EQ(recording, c.recordingLines) << game.output();
  }
}

}  // namespace
}  // namespace heelwell::app
