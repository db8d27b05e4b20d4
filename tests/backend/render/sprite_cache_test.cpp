/*
 * Checks that pictures are drawn in the right place, colour and direction, and that the work of
 * preparing them is reused between frames. SVG pictures go through a platform, whose
 * rasterizations() counter shows when one was made afresh, and screenshots show the result.
 * Pictures already held as pixels need no rasterising, so their reuse is checked on a SpriteCache
 * directly through its uploads() counter. Failures are remembered as well: a picture that can't be
 * drawn is reported once and not again each frame.
 */
#include "backend/render/sprite_cache.hpp"

#include <gtest/gtest.h>

#include "backend/frame_fixture.hpp"
#include "backend/render/soft_painter.hpp"

namespace heelwell::backend::testing {
namespace {

// Left half red, right half blue.
const char* kTwoColours =
    "<rect x=\"0\" y=\"0\" width=\"50\" height=\"100\" fill=\"#FF0000\"/>"
    "<rect x=\"50\" y=\"0\" width=\"50\" height=\"100\" fill=\"#0000FF\"/>";
const char* kWhiteSquare = "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#FFFFFF\"/>";

// The counter adds up over the platform's life, so each check tells whether the frames since the
// last one made a new picture. Place is not part of what identifies a picture, which is why two
// items of one size share it.
TEST_F(FrameTest, ASpriteDrawnInManyFramesIsRasterisedOnce) {
  ForEachPainter([&] {
    auto platform = Headless();
    const engine::Sprite& sprite = WriteSvg("square", 100, 100, kWhiteSquare);
    RenderList list;
    list.items.push_back(SpriteItem(sprite, {0, 0}, {1, 1}));
    list.items.push_back(SpriteItem(sprite, {-2, 3}, {1, 1}));  // same size elsewhere
    for (int frame = 0; frame < 3; ++frame) platform->Render(list);
    EXPECT_EQ(platform->rasterizations(), 1u);

    // A pulse of a few percent reuses the picture it has.
    list.items[0].size = {1.04f, 1.04f};
    platform->Render(list);
    EXPECT_EQ(platform->rasterizations(), 1u);

    // Twice the size is a sharper picture of its own, made once and kept like the first.
    list.items[0].size = {2, 2};
    for (int frame = 0; frame < 3; ++frame) platform->Render(list);
    EXPECT_EQ(platform->rasterizations(), 2u);
    list.items[0].size = {1, 1};
    platform->Render(list);
    EXPECT_EQ(platform->rasterizations(), 2u);
  });
}

// A white picture multiplied by a tint gives the tint itself, so the expected colours can be read
// straight from the items.
TEST_F(FrameTest, SpritesAreDrawnTintedAtTheirPlace) {
  ForEachPainter([&] {
    auto platform = Headless();
    const engine::Sprite& sprite = WriteSvg("square", 100, 100, kWhiteSquare);
    RenderList list;
    list.items.push_back(SpriteItem(sprite, {1, 2}, {1, 1}, Color{1, 0.5f, 0, 1}));
    list.items.push_back(SpriteItem(sprite, {-1, -2}, {1, 1}, Color{0, 0, 1, 0.5f}));
    list.items.push_back(SpriteItem(sprite, {1, -2}, {1, 1}, Color{1, 1, 1, 0.5f}));  // only faded
    const Image shot = Shoot(*platform, list);
    EXPECT_TRUE(Near(shot.At(366, 288), {255, 128, 0, 255}));
    // The picture reaches 48 px from its centre, so 44 px out in both directions is still covered
    // and 52 px is not.
    EXPECT_TRUE(Near(shot.At(366 + 44, 288 + 44), {255, 128, 0, 255}));
    EXPECT_TRUE(Near(shot.At(366 + 52, 288), ToRgba(list.clearColor)));
    const Rgba clear = ToRgba(list.clearColor);
    // Half blue over the clear colour: red and green fall to half of the background, and blue is
    // half of it plus 128. The largest sum is 128 + 127 = 255, so the cast to uint8_t can't wrap.
    EXPECT_TRUE(Near(shot.At(174, 672), {uint8_t(clear.r / 2), uint8_t(clear.g / 2),
                                         uint8_t(128 + clear.b / 2), 255}));
    // A white tint at half alpha fades the picture without colouring it, so 128 is added to the
    // three channels alike.
    EXPECT_TRUE(Near(shot.At(366, 672), {uint8_t(128 + clear.r / 2), uint8_t(128 + clear.g / 2),
                                         uint8_t(128 + clear.b / 2), 255}));
  });
}

TEST_F(FrameTest, AReusedPictureStretchesToItsNewSize) {
  ForEachPainter([&] {
    auto platform = Headless();
    const engine::Sprite& sprite = WriteSvg("square", 100, 100, kWhiteSquare);
    RenderList list;
    list.items.push_back(SpriteItem(sprite, {0, 0}, {1, 1}, kRed));
    platform->Render(list);
    list.items[0].size = {1.05f, 1.05f};  // 100.8 px: the 96 px picture drawn larger
    const Image shot = Shoot(*platform, list);
    EXPECT_EQ(platform->rasterizations(), 1u);
    // Drawn at its own 96 px the picture would end 48 px from the centre. Red at 49 and 50 px
    // shows it was stretched to a half side of 50.4 px, and the clear colour at 52 px shows it
    // went no further.
    EXPECT_TRUE(Near(shot.At(270 + 49, 480 - 49), ToRgba(kRed)));
    EXPECT_TRUE(Near(shot.At(270 - 50, 480 + 49), ToRgba(kRed)));
    EXPECT_TRUE(Near(shot.At(270 + 52, 480), ToRgba(list.clearColor)));
  });
}

// Quarters red, blue (top) and green, white (bottom): shows which way a picture faces.
const char* kQuarters =
    "<rect x=\"0\" y=\"0\" width=\"50\" height=\"50\" fill=\"#FF0000\"/>"
    "<rect x=\"50\" y=\"0\" width=\"50\" height=\"50\" fill=\"#0000FF\"/>"
    "<rect x=\"0\" y=\"50\" width=\"50\" height=\"50\" fill=\"#00FF00\"/>"
    "<rect x=\"50\" y=\"50\" width=\"50\" height=\"50\" fill=\"#FFFFFF\"/>";
// Opaque, untinted colours of the quarters, used as expected pixels by the tests below.
constexpr Rgba kR{255, 0, 0, 255}, kB{0, 0, 255, 255}, kG{0, 255, 0, 255}, kW{255, 255, 255, 255};

// One way of turning the picture and the colour then expected in each quarter as seen on screen,
// not as stored in the SVG.
struct FacingCase {
  const char* what;
  bool flipX, flipY;
  float rotation;
  Rgba topLeft, topRight, bottomLeft, bottomRight;  // the drawn picture's quarters
};

class SpriteFacingTest : public FrameTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(SpriteFacingTest, FlipAndRotationTurnThePicture) {
  ForEachPainter([&] {
    const FacingCase& c = GetParam();
    auto platform = Headless();
    const engine::Sprite& sprite = WriteSvg("quarters", 100, 100, kQuarters);
    RenderList list;
    RenderItem item = SpriteItem(sprite, {0, 0}, {1, 1});  // 96 px around (270, 480)
    item.flipX = c.flipX;
    item.flipY = c.flipY;
    item.rotation = c.rotation;
    list.items.push_back(item);
    const Image shot = Shoot(*platform, list);
    // The samples lie 24 px from the centre both ways, which is the middle of each 48 px quarter
    // and well clear of the seams.
    EXPECT_TRUE(Near(shot.At(246, 456), c.topLeft)) << "top left";
    EXPECT_TRUE(Near(shot.At(294, 456), c.topRight)) << "top right";
    EXPECT_TRUE(Near(shot.At(246, 504), c.bottomLeft)) << "bottom left";
    EXPECT_TRUE(Near(shot.At(294, 504), c.bottomRight)) << "bottom right";
  });
}

// The last case fixes the order: flip first, then turn. Mirroring gives blue, red over white,
// green, and a counter-clockwise quarter turn of that gives red, green over blue, white. Turning
// first and mirroring afterwards would give white, blue over green, red instead.
INSTANTIATE_TEST_SUITE_P(
    Facing, SpriteFacingTest,
    ::testing::Values(
        FacingCase{"as_drawn", false, false, 0, kR, kB, kG, kW},
        FacingCase{"mirrored", true, false, 0, kB, kR, kW, kG},
        FacingCase{"upside_down", false, true, 0, kG, kW, kR, kB},
        FacingCase{"both", true, true, 0, kW, kG, kB, kR},
        // A quarter turn counter-clockwise brings the top right quarter to the top left.
        FacingCase{"quarter_turn", false, false, 90, kB, kW, kR, kG},
        FacingCase{"mirrored_and_turned", true, false, 90, kR, kG, kB, kW}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FrameTest, FilledSpritesShowOnlyTheirLeftPart) {
  ForEachPainter([&] {
    auto platform = Headless();
    const engine::Sprite& sprite = WriteSvg("two", 100, 100, kTwoColours);
    RenderList list;
    RenderItem item = SpriteItem(sprite, {0, 0}, {1, 1});
    // The full picture spans x 222 to 318 and the fill ends at 246. The samples at 250 and 290
    // therefore lie inside the picture's place but past its filled part.
    item.fillAmount = 0.25f;  // a quarter: 24 of 96 px, all red
    list.items.push_back(item);
    const Image shot = Shoot(*platform, list);
    EXPECT_TRUE(Near(shot.At(270 - 40, 480), kR));
    EXPECT_TRUE(Near(shot.At(270 - 20, 480), ToRgba(list.clearColor)));
    EXPECT_TRUE(Near(shot.At(270 + 20, 480), ToRgba(list.clearColor)));
  });
}

TEST_F(FrameTest, ABrokenPictureIsReportedOnceAndSkipped) {
  auto platform = Headless();
  // The file is never written, so loading it has to fail while the next item in the same list must
  // still be drawn.
  engine::Sprite missing("gone", dir_ / "gone.svg", {100, 100});
  const engine::Sprite& fine = WriteSvg("square", 100, 100, kWhiteSquare);
  engine::LogCapture log;
  RenderList list;
  list.items.push_back(SpriteItem(missing, {0, 0}, {1, 1}));
  list.items.push_back(SpriteItem(fine, {0, 2}, {1, 1}, kRed));
  // This frame and the one Shoot draws both contain the broken picture, so one message and one
  // attempt show that the failure is kept rather than retried.
  platform->Render(list);
  const Image shot = Shoot(*platform, list);
  EXPECT_EQ(log.CountContaining("'gone' could not be drawn", engine::LogLevel::Error), 1);
  EXPECT_EQ(platform->rasterizations(), 2u);  // one try for the broken one, one for the fine one
  EXPECT_TRUE(Near(shot.At(270, 480), ToRgba(list.clearColor)));
  EXPECT_TRUE(Near(shot.At(270, 288), ToRgba(kRed)));
}

TEST_F(FrameTest, AnImageWithoutAPictureIsAPlainRectangle) {
  auto platform = Headless();
  RenderList list;
  RenderItem item = RectItem(RenderSpace::World, {0, 0}, {1, 1}, kBlue);
  // With no sprite to look up, the item falls back to a rectangle in its own colour and no picture
  // is made.
  item.kind = RenderItem::Kind::Sprite;  // an image whose picture is not set
  list.items.push_back(item);
  const Image shot = Shoot(*platform, list);
  EXPECT_TRUE(Near(shot.At(270, 480), kB));
  EXPECT_EQ(platform->rasterizations(), 0u);
}

}  // namespace
}  // namespace heelwell::backend::testing

// ---- pictures held in memory (downloaded ones)

namespace heelwell::backend::testing {
namespace {

// 2x2: red and blue on top, green and white below.
std::shared_ptr<const std::vector<uint8_t>> QuarterPixels() {
  return std::make_shared<const std::vector<uint8_t>>(
      std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255});
}

TEST_F(FrameTest, AnInMemoryPictureIsDrawnScaledToItsPlace) {
  ForEachPainter([&] {
    auto platform = Headless();
    const engine::Sprite picture("promo", 2, 2, QuarterPixels());
    RenderList list;
    RenderItem item = SpriteItem(picture, {0, 0}, {1, 1});  // 96 px
    // Mirrored so that the test also covers flipping of ready-made pixels: blue, stored at the top
    // right, is expected at the top left.
    item.flipX = true;
    list.items.push_back(item);
    const Image shot = Shoot(*platform, list);
    // Each source pixel is stretched to 48 px and sampled at its middle, where even blending with
    // neighbours would leave its colour pure.
    EXPECT_TRUE(Near(shot.At(246, 456), kB));
    EXPECT_TRUE(Near(shot.At(294, 456), kR));
    EXPECT_TRUE(Near(shot.At(246, 504), kW));
    EXPECT_TRUE(Near(shot.At(294, 504), kG));
    EXPECT_EQ(platform->rasterizations(), 0u);
  });
}

// The two sprites differ in name but share one buffer, so getting the same texture shows that the
// buffer identifies it. A flipped picture is a texture of its own, hence the second upload.
TEST(SpriteCacheUploads, OnePictureBufferIsUploadedOncePerFlip) {
  // Declared before the cache that is built on it, so it is destroyed after it.
  SoftPainter painter(100, 100);
  SpriteCache cache(painter);
  const auto pixels = QuarterPixels();
  const engine::Sprite a("promo", 2, 2, pixels), b("promo_copy", 2, 2, pixels);
  const PaintTexture* first = cache.Get(a, 50, 50, false, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 2);
  EXPECT_EQ(cache.Get(b, 10, 80, false, false), first);  // any size, the same texture
  EXPECT_EQ(cache.uploads(), 1u);
  EXPECT_NE(cache.Get(a, 50, 50, true, false), nullptr);
  EXPECT_EQ(cache.uploads(), 2u);
  EXPECT_EQ(cache.rasterizations(), 0u);
}

// A 3x3 picture needs 3 * 3 * 4 = 36 bytes and gets 16, so using it would read past the buffer's
// end. Get returns null instead, and over three frames the message appears once.
TEST(SpriteCacheUploads, ABufferOfTheWrongSizeIsReportedOnceAndNotDrawn) {
  SoftPainter painter(100, 100);
  SpriteCache cache(painter);
  engine::LogCapture log;
  const engine::Sprite broken("promo", 3, 3, QuarterPixels());  // 16 bytes for 9 pixels
  for (int frame = 0; frame < 3; ++frame) {
    cache.BeginFrame();
    EXPECT_EQ(cache.Get(broken, 50, 50, false, false), nullptr);
  }
  EXPECT_EQ(log.CountContaining("'promo' has 16 bytes for 3x3 pixels", engine::LogLevel::Error), 1);
}

}  // namespace
}  // namespace heelwell::backend::testing
