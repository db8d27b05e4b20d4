// Where the window goes: the largest portrait window that fits the display, or where the player
// left it, if that is still on a display.
#include "backend/window_placement.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace heelwell::backend {
namespace {

TEST(WindowPlacementTest, TheFirstWindowIsTheLargestPortraitThatFitsNinetyPerCentOfTheDisplay) {
  struct Case {
    DisplayArea usable;
    int width, height;
  };
  const Case cases[] = {
      {{0, 0, 1366, 728}, 360, 640},  // a laptop with a 40-pixel task bar: 540x960 was too tall
      {{0, 0, 1920, 1040}, 522, 928},   {{0, 27, 2560, 1413}, 702, 1248},  // a menu bar at the top
      {{0, 0, 3840, 2160}, 1080, 1920}, {{0, 0, 800, 600}, 288, 512},
      {{0, 0, 600, 1000}, 504, 896},  // a portrait display: the width does not bind
      {{0, 0, 120, 150}, 90, 160},    // never below the smallest window
  };
  for (const Case& c : cases) {
    const WindowPlacement p = FitPortrait(c.usable);
    EXPECT_EQ(p.width, c.width) << c.usable.width << "x" << c.usable.height;
    EXPECT_EQ(p.height, c.height) << c.usable.width << "x" << c.usable.height;
    EXPECT_EQ(p.width * 16, p.height * 9) << "portrait 9:16";
    if (c.usable.width >= 90 && c.usable.height >= 160) {
      EXPECT_LE(p.height, c.usable.height * 0.9 + 0.5);
      EXPECT_LE(p.width, c.usable.width * 0.9 + 0.5);
      // Centred in the usable area.
      EXPECT_EQ(p.x, c.usable.x + (c.usable.width - p.width) / 2);
      EXPECT_EQ(p.y, c.usable.y + (c.usable.height - p.height) / 2);
    }
  }
}

TEST(WindowPlacementTest, ARememberedPlaceIsUsedOnlyWhileItsTitleIsOnADisplay) {
  const std::vector<DisplayArea> displays = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    WindowPlacement p;
    bool shows;
  };
  const Case cases[] = {
      {"on the first display", {100, 50, 540, 960, false}, true},
      {"on the second display", {2200, 20, 540, 960, false}, true},
      {"across both", {1700, 20, 540, 960, false}, true},
      {"on a third display that is gone", {3400, 20, 540, 960, false}, false},
      {"above the top", {100, -400, 540, 960, false}, false},
      {"title below the bottom", {100, 1000, 540, 960, false}, false},
      {"only a sliver on screen", {1880, 1030, 540, 960, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Shows(c.p, displays), c.shows) << c.what;
}

TEST(WindowPlacementTest, ThePlaceIsKeptBetweenRunsAndADamagedFileIsIgnored) {
  testing::ScratchDir dir("heelwell-window");
  const auto file = dir.path() / "window.json";
  EXPECT_FALSE(LoadPlacement(file)) << "no file yet";
  const WindowPlacement kept{-30, 40, 468, 832, true};
  ASSERT_TRUE(SavePlacement(file, kept));
  EXPECT_EQ(LoadPlacement(file), kept);

  const char* damaged[] = {
      "",
      "not json",
      "[1, 2, 3]",
      R"({"x": 0, "y": 0, "width": 540})",
      R"({"x": 0, "y": 0, "width": "540", "height": 960})",
      R"({"x": 0, "y": 0, "width": 10, "height": 960})",
      R"({"x": 0, "y": 0, "width": 540, "height": 99999999999})",
      R"({"x": 1e30, "y": 0, "width": 540, "height": 960})",
  };
  for (const char* text : damaged) {
    testing::WriteWholeFile(file, text);
    EXPECT_FALSE(LoadPlacement(file)) << text;
  }
}

}  // namespace
}  // namespace heelwell::backend
