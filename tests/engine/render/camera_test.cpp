/*
 * Checks how a camera maps world units to window pixels and back, which camera counts as the main
 * one, and what part of its state reaches the render list. The fixture mixes the test world into
 * the googletest class, so tests build objects in world() and run Step() before they read
 * renderList(). Conversions are asked of the camera directly, with no frame run first.
 */
#include "engine/render/camera.hpp"

#include <gtest/gtest.h>

#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class CameraTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // The cameras made here share one name, so tests tell them apart by pointer.
  Camera* MakeCamera(Vec2 at = {}) {
    GameObject* go = world().CreateGameObject("Main Camera");
    go->transform().SetLocalPosition({at.x, at.y, -10});
    return go->AddComponent<Camera>();
  }
};

// Pixels count from the window's corner, bars included: in the 1000 x 1000 window the view's
// centre is at 219 + 563 / 2 = 500.5.
struct Conversion {
  int width, height;
  Rect viewport;  // whole pixels, centred bars
  Vec2 cameraAt;  // the view's centre in the world
  Vec2 world;
  Vec2 pixel;  // window pixels, origin top-left, y down
};

// Worked by hand: the view is 10 units tall, so pixels per unit = viewport height / 10.
const Conversion kConversions[] = {
    {540, 960, {0, 0, 540, 960}, {0, 0}, {0, 0}, {270, 480}},
    {540, 960, {0, 0, 540, 960}, {0, 0}, {1, 2}, {366, 288}},
    {540, 960, {0, 0, 540, 960}, {0, 0}, {-2.8125f, -5}, {0, 960}},
    {1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 2}, {732, 576}},
    {1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {2.8125f, 5}, {1080, 0}},
    // Square window: bars left and right; 562.5 px of view round to 563 at x = 219.
    {1000, 1000, {219, 0, 563, 1000}, {0, 0}, {0, 0}, {500.5f, 500}},
    {1000, 1000, {219, 0, 563, 1000}, {0, 0}, {1, 2}, {600.5f, 300}},
    {1000, 1000, {219, 0, 563, 1000}, {0, 0}, {-2.8125f, 5}, {219.25f, 0}},
    // Wide window: 506 px of view at x = 747, 90 px a unit.
    {2000, 900, {747, 0, 506, 900}, {0, 0}, {0, 0}, {1000, 450}},
    {2000, 900, {747, 0, 506, 900}, {0, 0}, {1, 2}, {1090, 270}},
    // Tall window: bars above and below.
    {540, 1200, {0, 120, 540, 960}, {0, 0}, {0, 0}, {270, 600}},
    {540, 1200, {0, 120, 540, 960}, {0, 0}, {1, 2}, {366, 408}},
    // A camera away from the origin looks at its own position.
    {540, 960, {0, 0, 540, 960}, {1, -2}, {1, -2}, {270, 480}},
    {540, 960, {0, 0, 540, 960}, {1, -2}, {0, 0}, {174, 288}},
};

TEST_F(CameraTest, ConvertsBothWaysWithLetterboxing) {
  Camera* camera = MakeCamera();
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " world (" << c.world.x
                                      << ", " << c.world.y << ")");
    // The rows share one camera, so each places it anew. In the last row (0, 0) lies 1 unit left
    // of the view's centre and 2 above it: 270 - 96 = 174 and 480 - 192 = 288.
    camera->transform().SetLocalPosition({c.cameraAt.x, c.cameraAt.y, -10});
    const Rect v = camera->Viewport(c.width, c.height);
    EXPECT_EQ(v.x, c.viewport.x);
    EXPECT_EQ(v.y, c.viewport.y);
    EXPECT_EQ(v.width, c.viewport.width);
    EXPECT_EQ(v.height, c.viewport.height);
    const Vec2 pixel = camera->WorldToScreen(c.world, c.width, c.height);
    EXPECT_NEAR(pixel.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(pixel.y, c.pixel.y, 1e-3);
    // Starts from the table's pixel, not the one just computed, so mistakes in the two directions
    // cannot cancel out.
    const Vec2 back = camera->ScreenToWorld(c.pixel, c.width, c.height);
    EXPECT_NEAR(back.x, c.world.x, 1e-4);
    EXPECT_NEAR(back.y, c.world.y, 1e-4);
  }
}

TEST_F(CameraTest, UsesTheWorldsScreenSizeByDefault) {
  Camera* camera = MakeCamera();
  // Set after the camera exists, so conversions called without a size must follow the later value.
  world().SetScreenSize(1000, 1000);
  const Vec2 pixel = camera->WorldToScreen({1, 2});
  EXPECT_NEAR(pixel.x, 600.5f, 1e-3);
  EXPECT_NEAR(pixel.y, 300, 1e-3);
  const Vec2 back = camera->ScreenToWorld({600.5f, 300});
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 2, 1e-4);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveObject) {
  EXPECT_EQ(Camera::Main(world()), nullptr);
  Camera* off = MakeCamera();
  off->SetEnabled(false);
  Camera* hidden = MakeCamera();
  hidden->gameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(world()), nullptr);
  Camera* live = MakeCamera();
  Camera* later = MakeCamera();
  EXPECT_EQ(Camera::Main(world()), live);
  // Made before live, this camera takes over as soon as it is active: creation order decides, not
  // the moment of activation.
  hidden->gameObject().SetActive(true);
  EXPECT_EQ(Camera::Main(world()), hidden);
  world().Destroy(&hidden->gameObject());
  Step();
  EXPECT_EQ(Camera::Main(world()), live);
  live->SetEnabled(false);
  EXPECT_EQ(Camera::Main(world()), later);
}

TEST_F(CameraTest, TheRenderListCarriesTheCamerasView) {
  Camera* camera = MakeCamera({1, -2});
  camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
  // Half the view's height, so the view is now 8 units tall.
  camera->orthographicSize = 4;
  Step();
  EXPECT_EQ(renderList().clearColor, (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(renderList().cameraHalfHeight, 4);
  EXPECT_EQ(renderList().cameraCenter, (Vec2{1, -2}));
}

}  // namespace
}  // namespace heelwell::engine
