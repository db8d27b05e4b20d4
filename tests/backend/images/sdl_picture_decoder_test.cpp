// Decoding downloaded pictures: the formats the game takes, and the size limit checked before
// anything is decoded.
#include "backend/images/sdl_picture_decoder.hpp"

#include <gtest/gtest.h>

#include "support/picture_bytes.hpp"

namespace heelwell::backend {
namespace {

using heelwell::testing::Pixel;
using heelwell::testing::PngBytes;
using heelwell::testing::SvgBytes;

// Three by two is the smallest kind of picture with unequal sides, so swapped width and height
// show up too.
TEST(SdlPictureDecoder, PngKeepsEveryPixelInRowOrder) {
  // Red top-left, then a gradient: any swap of rows, columns or channels shows.
  const std::string png = PngBytes(3, 2, [](int x, int y) {
    return Pixel{static_cast<uint8_t>(x == 0 && y == 0 ? 255 : 10 * x),
                 static_cast<uint8_t>(100 + y), static_cast<uint8_t>(7),
                 static_cast<uint8_t>(y == 1 ? 128 : 255)};
  });
  SdlPictureDecoder decoder;
  std::string error;
  auto picture = decoder.Decode(png, &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  // Four bytes a pixel and no padding between rows: 24 bytes in all.
  ASSERT_EQ(picture->rgba.size(), 3u * 2u * 4u);
  EXPECT_EQ(picture->rgba[0], 255);  // (0,0) red
  EXPECT_EQ(picture->rgba[1], 100);
  // Row 1, column 2 starts at byte (1 * 3 + 2) * 4 = 20, the last pixel of the buffer.
  const size_t last = (1 * 3 + 2) * 4;  // (2,1)
  EXPECT_EQ(picture->rgba[last + 0], 20);
  EXPECT_EQ(picture->rgba[last + 1], 101);
  EXPECT_EQ(picture->rgba[last + 2], 7);
  // This pixel is half transparent, yet its red above is still 20; colours multiplied by alpha
  // would have given about 10.
  EXPECT_EQ(picture->rgba[last + 3], 128);
}

TEST(SdlPictureDecoder, SvgIsDrawnAtItsDeclaredSize) {
  SdlPictureDecoder decoder;
  std::string error;
  auto picture = decoder.Decode(SvgBytes(40, 24, "#0000FF"), &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width, 40);
  EXPECT_EQ(picture->height, 24);
  // The pixel at (20,12), byte 2000, lies well inside the picture, where smoothed edges cannot
  // change its colour.
  const size_t middle = (12 * 40 + 20) * 4;
  EXPECT_EQ(picture->rgba[middle + 0], 0);
  EXPECT_EQ(picture->rgba[middle + 2], 255);
  EXPECT_EQ(picture->rgba[middle + 3], 255);

  // Without width and height attributes the size comes from the viewBox, here 30 by 10.
  auto fromViewBox = decoder.Decode(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"><rect width=\"30\" "
      "height=\"10\"/></svg>",
      &error);
  ASSERT_TRUE(fromViewBox) << error;
  EXPECT_EQ(fromViewBox->width, 30);
  EXPECT_EQ(fromViewBox->height, 10);
}

// The name becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits and underscores.
struct SizeCase {
  const char* name;
  std::string bytes;
  bool accepted;
};

class SdlPictureDecoderSize : public ::testing::TestWithParam<SizeCase> {};

// A refusal must mention the limit. Otherwise a picture that failed for another reason, such as
// data too short for its header, would pass as refused for its size.
TEST_P(SdlPictureDecoderSize, AcceptsUpToTheLimitOnEachSide) {
  SdlPictureDecoder decoder;
  std::string error;
  auto picture = decoder.Decode(GetParam().bytes, &error);
  EXPECT_EQ(static_cast<bool>(picture), GetParam().accepted) << error;
  if (!GetParam().accepted) {
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
  }
}

// The limit is inclusive and holds for each side by itself: 1024 by 1024 is taken, while 1025 by 1
// is refused although it has far fewer pixels.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SdlPictureDecoderSize,
    ::testing::Values(
        SizeCase{"Png1024Square", PngBytes(1024, 1024, Pixel{1, 2, 3, 255}), true},
        SizeCase{"PngOneTooWide", PngBytes(1025, 1, Pixel{}), false},
        SizeCase{"PngOneTooTall", PngBytes(1, 1025, Pixel{}), false},
        // A small body whose header claims a huge picture: refused before decoding,
        // so nothing of that size is ever allocated.
        SizeCase{"PngHeaderClaims60000",
                 PngBytes(
                     2, 2, [](int, int) { return Pixel{}; }, 60000, 60000),
                 false},
        SizeCase{"Svg1024", SvgBytes(1024, 1024, "#FF0000"), true},
        SizeCase{"SvgTooWide", SvgBytes(4000, 10, "#FF0000"), false},
        SizeCase{"SvgViewBoxTooLarge",
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 5000 5000\"/>", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string bytes;
};

class SdlPictureDecoderRefuses : public ::testing::TestWithParam<BadCase> {};

// Both halves matter: no picture comes back, and the caller has a text to report.
TEST_P(SdlPictureDecoderRefuses, WithAReason) {
  SdlPictureDecoder decoder;
  std::string error;
  EXPECT_FALSE(decoder.Decode(GetParam().bytes, &error));
  EXPECT_FALSE(error.empty());
}

// The cases fail at different depths. The first 60 bytes of the truncated PNG still hold its
// signature and whole size header, 33 bytes together, so that one can only be refused once the
// rest is read.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SdlPictureDecoderRefuses,
    ::testing::Values(
        BadCase{"Empty", ""}, BadCase{"PlainText", "hello, this is not a picture"},
        BadCase{"HtmlErrorPage", "<html><body>Not Found</body></html>"},
        BadCase{"TruncatedPng", PngBytes(8, 8, Pixel{}).substr(0, 60)},
        BadCase{"PngSignatureOnly", std::string("\x89PNG\r\n\x1a\n", 8)},
        // A size the game cannot know before drawing: refused rather than guessed.
        BadCase{"SvgInMillimetres",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"10mm\"/>"},
        BadCase{"SvgWithoutSize", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>"},
        BadCase{"BitmapFormat", std::string("BM") + std::string(60, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPictureHeader, ReadsTheJpegFrameSizeWithoutDecoding) {
  // SOI, an APP0 segment, then a baseline frame header of 640 x 480 (height first).
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80", 17);
  // Sizes are stored high byte first: 01 E0 is 1 * 256 + 224 = 480 high, 02 80 is 2 * 256 + 128 =
  // 640 wide. The APP0 segment has to be skipped by its length to get there. The explicit 17 keeps
  // the string from ending at its first zero byte.
  const PictureHeader header = ReadPictureHeader(jpeg);
  ASSERT_NE(header.format, nullptr);
  EXPECT_STREQ(header.format, "JPG");
  EXPECT_EQ(header.width, 640);
  EXPECT_EQ(header.height, 480);

  // 13 88 is 19 * 256 + 136 = 5000 for both sides. The bytes end right after the size, so an error
  // that names 5000x5000 must come from the header and not from a failed decode.
  std::string huge("\xFF\xD8\xFF\xC2\x00\x11\x08\x13\x88\x13\x88", 11);  // progressive 5000 x 5000
  SdlPictureDecoder decoder;
  std::string error;
  EXPECT_FALSE(decoder.Decode(huge, &error));
  EXPECT_NE(error.find("5000x5000"), std::string::npos) << error;

  // Image data before any frame header: no size, not decoded.
  EXPECT_EQ(ReadPictureHeader(std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)).format, nullptr);
}

}  // namespace
}  // namespace heelwell::backend
