#include "backend/render/text_cache.hpp"

#include <gtest/gtest.h>

#include "backend/frame_fixture.hpp"

namespace heelwell::backend::testing {
namespace {

// Pixels that are not the clear colour inside [x0, x1) x [y0, y1), and their mean x.
struct Ink {
  int count = 0;
  double meanX = 0;
};
// Sums x while counting and divides at the end, skipping the division when nothing was found. The
// region is in window pixels and must lie inside the picture. The tolerance of 8 keeps tiny colour
// differences from counting as ink.
Ink InkIn(const Image& shot, Rgba clear, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!Near(shot.At(x, y), clear, 8)) {
        ++ink.count;
        ink.meanX += x;
      }
  if (ink.count) ink.meanX /= ink.count;
  return ink;
}

// Larger text: a label with a smallest size is drawn as large as it fits its rectangle, from its
// size down to that one.
TEST_F(FrameTest, ALargerLabelGrowsAsFarAsItsRectangleAllows) {
  ForEachPainter([&] {
    auto platform = Headless();
    ASSERT_TRUE(platform->hasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed";
    auto inkOf = [&](float fontSize, float minFontSize, float boxHeight) {
      RenderList list;
      list.clearColor = kWhite;
      engine::RenderItem item = TextItem("Level 1", {540, 400}, {800, boxHeight}, fontSize, kBlack);
      item.minFontSize = minFontSize;
      list.items.push_back(item);
      return InkIn(Shoot(*platform, list), ToRgba(kWhite), 0, 0, 540, 960).count;
    };
    const int own = inkOf(60, 0, 120);
    EXPECT_GT(inkOf(78, 60, 120), own * 1.4) << "room to grow: drawn at the larger size";
    EXPECT_LT(inkOf(300, 60, 120), inkOf(300, 0, 900)) << "no taller than its rectangle";
    EXPECT_GE(inkOf(300, 60, 20), own) << "never smaller than its own size";
  });
}

TEST_F(FrameTest, TextIsDrawnInsideItsRectangleInItsColour) {
  ForEachPainter([&] {
    auto platform = Headless();
    ASSERT_TRUE(platform->hasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed";
    RenderList list;
    list.clearColor = kWhite;
    // Canvas (540, 200), 800 x 120: window pixels 70..470 x 70..130 at half scale.
    list.items.push_back(TextItem("Level 1", {540, 200}, {800, 120}, 80, kBlack));
    const Image shot = Shoot(*platform, list);
    const Rgba white = ToRgba(kWhite);
    const Ink inside = InkIn(shot, white, 70, 70, 470, 130);
    EXPECT_GT(inside.count, 200);
    EXPECT_NEAR(inside.meanX, 270, 20);  // centred
    EXPECT_EQ(InkIn(shot, white, 0, 140, 540, 960).count, 0);
    // Somewhere the glyphs are solid black.
    bool solid = false;
    // Smoothed glyph edges are grey, so the search stops at the first nearly black pixel; finding
    // none would mean the text came out faded.
    for (int y = 70; y < 130 && !solid; ++y)
      for (int x = 70; x < 470 && !solid; ++x) solid = Near(shot.At(x, y), {0, 0, 0, 255}, 10);
    EXPECT_TRUE(solid);
  });
}

TEST_F(FrameTest, TextAlignsLeftAndRightWithinItsRectangle) {
  ForEachPainter([&] {
    auto platform = Headless();
    ASSERT_TRUE(platform->hasFont());
    RenderList list;
    list.clearColor = kWhite;
    // The last argument picks the side: -1 left, 1 right. The rows at canvas y 200 and 600 land at
    // window y 100 and 300, so their bands of 60 px don't overlap.
    list.items.push_back(TextItem("Coins", {540, 200}, {800, 120}, 60, kBlack, -1));
    list.items.push_back(TextItem("Coins", {540, 600}, {800, 120}, 60, kBlack, 1));
    const Image shot = Shoot(*platform, list);
    const Ink left = InkIn(shot, ToRgba(kWhite), 0, 70, 540, 130);
    const Ink right = InkIn(shot, ToRgba(kWhite), 0, 270, 540, 330);
    ASSERT_GT(left.count, 50);
    ASSERT_GT(right.count, 50);
    EXPECT_LT(left.meanX, 170);   // starts at the rectangle's left edge (70)
    EXPECT_GT(right.meanX, 370);  // ends at its right edge (470)
  });
}

TEST_F(FrameTest, ALabelWithoutARectangleIsCentredOnItsPoint) {
  auto platform = Headless();
  ASSERT_TRUE(platform->hasFont());
  RenderList list;
  list.clearColor = kWhite;
  // A size of (0, 0) gives no room to align in, so the point itself is the centre: (540, 1400)
  // becomes the window pixel (270, 700).
  list.items.push_back(TextItem("Tap to start", {540, 1400}, {0, 0}, 60, kBlack));
  const Image shot = Shoot(*platform, list);
  const Ink ink = InkIn(shot, ToRgba(kWhite), 0, 670, 540, 730);
  EXPECT_GT(ink.count, 100);
  EXPECT_NEAR(ink.meanX, 270, 20);
}

TEST_F(FrameTest, ALabelThatFadesOrChangesColourRendersOnce) {
  auto platform = Headless();
  ASSERT_TRUE(platform->hasFont());
  RenderList list;
  list.items.push_back(TextItem("Well done!", {540, 960}, {900, 200}, 90, kBlack));
  for (int frame = 0; frame < 10; ++frame) {
    // Red climbs from 0 to 0.9 while alpha falls from 1 to 0.1. Colour is applied when drawing, so
    // a single rendered text serves the ten frames; changing the text itself needs a new one.
    list.items[0].color = Color{frame / 10.0f, 0, 0, 1 - frame / 10.0f};
    platform->Render(list);
  }
  EXPECT_EQ(platform->textRenders(), 1u);
  list.items[0].text = "Well done!!";
  platform->Render(list);
  EXPECT_EQ(platform->textRenders(), 2u);
}

TEST_F(FrameTest, TheTextCacheStaysBounded) {
  auto platform = Headless();
  ASSERT_TRUE(platform->hasFont());
  // Through the cache directly: a thousand different clock readings, one a frame.
  RenderList list;
  list.items.push_back(TextItem("", {540, 100}, {400, 100}, 60, kBlack));
  // The readings run from 0:0 to 16:39 without repeating, so each frame needs a new render and the
  // count reaches 1000.
  for (int second = 0; second < 1000; ++second) {
    list.items[0].text = engine::Str(second / 60, ":", second % 60);
    platform->Render(list);
  }
  EXPECT_EQ(platform->textRenders(), 1000u);
  // Drawing one of the early readings again renders it anew: it was let go.
  list.items[0].text = "0:0";
  // Had the cache kept each reading, this frame would have found 0:0 and the count would have
  // stayed at 1000.
  platform->Render(list);
  EXPECT_EQ(platform->textRenders(), 1001u);
}

// Needs no font check, since an empty text is passed over before anything is rendered.
TEST_F(FrameTest, EmptyTextDrawsNothing) {
  auto platform = Headless();
  RenderList list;
  list.items.push_back(TextItem("", {540, 960}, {400, 100}, 60, kBlack));
  const Image shot = Shoot(*platform, list);
  EXPECT_EQ(InkIn(shot, ToRgba(list.clearColor), 0, 0, 540, 960).count, 0);
  EXPECT_EQ(platform->textRenders(), 0u);
}

}  // namespace
}  // namespace heelwell::backend::testing
