/*
 * Draws hand-built lists of render items without a display and hands the result back as pixels to
 * check. A test derived from the fixture opens a headless platform, fills a list with the item
 * helpers, and has it drawn, saved as a PNG and loaded again, so the checks see what a screenshot
 * holds. The painter is chosen by a flag that the platform helper reads, so a test meant for both
 * painters must open its platform inside the body it passes to the loop over them. Files go to a
 * temporary folder that lives as long as one test.
 */
#pragma once
// Headless frames for the backend's tests: a platform without a display, render items built by
// hand, and pixel checks with a small tolerance for rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backend/platform.hpp"
#include "engine/render/sprite.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend::testing {

namespace fs = std::filesystem;
using engine::Color;
using engine::RenderItem;
using engine::RenderList;
using engine::RenderSpace;
using engine::Vec2;

// Channels must lie in 0 to 1: 0.5 gives 127.5 and rounds to 128, but 1.2 gives 306, which wraps
// to 50 in a byte. The colour's own alpha is dropped and the result is opaque.
inline Rgba ToRgba(Color c) {
  auto b = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b), 255};
}

// Each colour channel may be off by the tolerance itself: with 3, a 252 passes for 255 and a 251
// does not. Alpha is not compared.
inline ::testing::AssertionResult Near(Rgba actual, Rgba expected, int tolerance = 3) {
  auto off = [&](uint8_t a, uint8_t e) { return std::abs(int{a} - int{e}) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
    return ::testing::AssertionFailure() << "pixel (" << int{actual.r} << "," << int{actual.g}
                                         << "," << int{actual.b} << ") is not (" << int{expected.r}
                                         << "," << int{expected.g} << "," << int{expected.b} << ")";
  return ::testing::AssertionSuccess();
}

inline const Color kRed{1, 0, 0, 1};
inline const Color kBlue{0, 0, 1, 1};
inline const Color kWhite{1, 1, 1, 1};
inline const Color kBlack{0, 0, 0, 1};

inline RenderItem RectItem(RenderSpace space, Vec2 center, Vec2 size, Color color) {
  RenderItem item;
  item.kind = RenderItem::Kind::Rect;
  item.space = space;
  item.center = center;
  item.size = size;
  item.color = color;
  return item;
}

// The item keeps only a pointer to the sprite, so the sprite must outlive every drawing of the
// list.
inline RenderItem SpriteItem(const engine::Sprite& sprite, Vec2 center, Vec2 size,
                             Color color = kWhite) {
  RenderItem item;
  item.kind = RenderItem::Kind::Sprite;
  item.space = RenderSpace::World;
  item.sprite = &sprite;
  item.center = center;
  item.size = size;
  item.color = color;
  return item;
}

inline RenderItem TextItem(std::string text, Vec2 center, Vec2 size, float fontSize, Color color,
                           int align = 0) {
  RenderItem item;
  item.kind = RenderItem::Kind::Text;
  item.space = RenderSpace::Canvas;
  item.text = std::move(text);
  item.center = center;
  item.size = size;
  item.fontSize = fontSize;
  item.color = color;
  item.align = align;
  return item;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random part of the name keeps tests running at the same time out of each other's files.
    dir_ =
        fs::temp_directory_path() / ("heelwell_frames_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs `body` once for each way a headless frame is drawn: the game's compositor, and SDL's
  // renderer (the window's drawing code).
  template <class Body>
  void ForEachPainter(Body body) {
    // An ASSERT that fails in the body returns from the body alone, so the second painter still
    // runs; the trace tells which one failed.
    for (bool sdl : {false, true}) {
      SCOPED_TRACE(sdl ? "through SDL's renderer" : "through the compositor");
      throughSdl_ = sdl;
      body();
    }
    // Platforms opened after the loop use the compositor again.
    throughSdl_ = false;
  }

  std::unique_ptr<Platform> Headless(int width = 540, int height = 960) {
    PlatformOptions options;
    options.headless = true;
    options.headlessThroughSdlRenderer = throughSdl_;
    options.width = width;
    options.height = height;
    std::string error;
    auto platform = Platform::Create(options, &error);
    EXPECT_TRUE(platform) << error;
    // On failure the test is already marked as failed and the caller gets null. The name check
    // proves that the painter asked for is the one in use.
    if (platform) {
      EXPECT_EQ(platform->rendererName(), throughSdl_ ? "software" : "compositor");
    }
    return platform;
  }

  // Draws the list and returns the frame as the game's PNG screenshot shows it.
  Image Shoot(Platform& platform, const RenderList& list) {
    // Every shot overwrites the same frame.png, so it is read back at once. If loading fails, a
    // default Image is returned.
    platform.Render(list);
    const fs::path file = dir_ / "frame.png";
    EXPECT_TRUE(platform.SaveScreenshot(file));
    std::string error;
    std::optional<Image> image = LoadImageFile(file, &error);
    EXPECT_TRUE(image) << error;
    return image ? *image : Image{};
  }

  // An SVG of `w` x `h` with the given body, as the art folder holds them.
  engine::Sprite& WriteSvg(const std::string& name, int w, int h, const std::string& body) {
    const fs::path file = dir_ / (name + ".svg");
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w
                        << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h << "\">"
                        << body << "</svg>\n";
    // Each sprite is held by its own pointer, so references returned earlier stay valid when the
    // vector grows.
    sprites_.push_back(std::make_unique<engine::Sprite>(name, file, Vec2{float(w), float(h)}));
    return *sprites_.back();
  }

  bool throughSdl_ = false;
  fs::path dir_;
  std::vector<std::unique_ptr<engine::Sprite>> sprites_;
};

}  // namespace heelwell::backend::testing
