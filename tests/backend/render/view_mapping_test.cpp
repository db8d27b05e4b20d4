/*
 * Checks the arithmetic that turns world and canvas positions into window pixels, without drawing
 * anything. A ViewMapping is built from a window size and the camera in a RenderList; it fits a
 * 9:16 view into the window, centres it, and both conversions then work inside that view. World y
 * points up while canvas and pixel y point down.
 */
#include "backend/render/view_mapping.hpp"

#include <gtest/gtest.h>

namespace heelwell::backend {
namespace {

using engine::RenderList;
using engine::Vec2;

// One window size with the view and the pixels expected from it. The label may contain spaces,
// which are replaced when the test is named.
struct MappingCase {
  const char* what;
  int width, height;
  int vx, vy, vw, vh;      // expected letterboxed view
  Vec2 world, worldPixel;  // a world point (default camera: 10 units tall, centre at origin)
  Vec2 canvas, canvasPixel;
};

class ViewMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ViewMappingTest, PlacesWorldAndCanvasInTheLetterboxedView) {
  const MappingCase& c = GetParam();
  const ViewMapping view(c.width, c.height, RenderList{});
  EXPECT_EQ(view.viewportX(), c.vx);
  EXPECT_EQ(view.viewportY(), c.vy);
  EXPECT_EQ(view.viewportWidth(), c.vw);
  EXPECT_EQ(view.viewportHeight(), c.vh);
  const Vec2 w = view.WorldToPixel(c.world);
  EXPECT_NEAR(w.x, c.worldPixel.x, 0.01f);
  EXPECT_NEAR(w.y, c.worldPixel.y, 0.01f);
  const Vec2 k = view.CanvasToPixel(c.canvas);
  EXPECT_NEAR(k.x, c.canvasPixel.x, 0.01f);
  EXPECT_NEAR(k.y, c.canvasPixel.y, 0.01f);
}

// The square window shows the rounding: 1000 * 9 / 16 = 562.5 becomes a width of 563, and (1000 -
// 563) / 2 = 218.5 becomes an offset of 219. The view's centre is then 219 + 281.5 = 500.5, and
// one unit of 100 px to the right gives 600.5.
INSTANTIATE_TEST_SUITE_P(
    WindowShapes, ViewMappingTest,
    ::testing::Values(
        // 96 px a world unit at 960 px tall; the canvas is drawn at half its 1080x1920 size.
        MappingCase{
            "portrait", 540, 960, 0, 0, 540, 960, {1, 2}, {366, 288}, {1080, 1920}, {540, 960}},
        MappingCase{"wide", 800, 960, 130, 0, 540, 960, {-2.8125f, 5}, {130, 0}, {0, 0}, {130, 0}},
        MappingCase{
            "tall", 540, 1200, 0, 120, 540, 960, {0, -5}, {270, 1080}, {540, 960}, {270, 600}},
        MappingCase{"square desktop",
                    1000,
                    1000,
                    219,
                    0,
                    563,
                    1000,
                    {1, 0},
                    {600.5f, 500},
                    {0, 1920},
                    {219, 1000}},
        MappingCase{"double size",
                    1080,
                    1920,
                    0,
                    0,
                    1080,
                    1920,
                    {1, 1},
                    {732, 768},
                    {100, 100},
                    {100, 100}}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Google Test allows no spaces in a test name, so "square desktop" becomes "square_desktop".
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(ViewMapping, FollowsTheCameraCentreAndHeight) {
  RenderList list;
  list.cameraCenter = {1, -1};
  // The half height of 2.5 shows 5 units over 960 px, which makes 192 px a unit.
  list.cameraHalfHeight = 2.5f;  // zoomed in twice
  const ViewMapping view(540, 960, list);
  EXPECT_FLOAT_EQ(view.pixelsPerUnit(), 192);
  // The camera's own centre lands in the middle of the view at any zoom. One unit above it is 192
  // px higher, so its pixel y is smaller: 480 - 192 = 288.
  const Vec2 centre = view.WorldToPixel({1, -1});
  EXPECT_FLOAT_EQ(centre.x, 270);
  EXPECT_FLOAT_EQ(centre.y, 480);
  const Vec2 above = view.WorldToPixel({1, 0});
  EXPECT_FLOAT_EQ(above.y, 480 - 192);
}

}  // namespace
}  // namespace heelwell::backend
