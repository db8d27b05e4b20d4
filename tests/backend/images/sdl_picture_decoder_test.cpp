// Decoding downloaded pictures: the formats the game takes, the size limit checked before
// anything is decoded, and the limits of the work a picture may cost.
#include "backend/images/sdl_picture_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "backend/images/picture_checks.hpp"
#include "engine/util/log.hpp"
#include "support/encoded_pictures.hpp"
#include "support/hostile_pictures.hpp"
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

// ---- the work a picture may cost

// `png` with its header saying `width` x `height`, the header's checksum made right again.
std::string WithDeclaredSize(std::string png, uint32_t width, uint32_t height) {
  std::string header;
  heelwell::testing::detail::Put32(header, width);
  heelwell::testing::detail::Put32(header, height);
  png.replace(16, 8, header);
  std::string crc;
  heelwell::testing::detail::Put32(crc, heelwell::testing::detail::Crc32(png.substr(12, 17), 0));
  png.replace(29, 4, crc);
  return png;
}

// Every layout PNG has, written by libpng: each decodes at its size, and the same file whose
// header declares one row less (its data now inflating past the declared image) is refused.
TEST(SdlPictureDecoderWork, EveryPngLayoutDecodesAndDataPastItsHeaderIsRefused) {
  const struct {
    int colorType;
    std::vector<int> depths;
  } layouts[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  SdlPictureDecoder decoder;
  for (const auto& layout : layouts) {
    for (int depth : layout.depths) {
      for (bool interlaced : {false, true}) {
        for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {33, 17}}) {
          SCOPED_TRACE(engine::Str("colour type ", layout.colorType, ", ", depth, " bits, ",
                                   interlaced ? "interlaced" : "not interlaced", ", ", w, "x", h));
          const std::string png =
              heelwell::testing::EncodedPng(w, h, layout.colorType, depth, interlaced);
          ASSERT_FALSE(png.empty());
          std::string error;
          auto picture = decoder.Decode(png, &error);
          ASSERT_TRUE(picture) << error;
          EXPECT_EQ(picture->width, w);
          EXPECT_EQ(picture->height, h);
          if (h > 1) {
            EXPECT_FALSE(decoder.Decode(WithDeclaredSize(png, w, h - 1), &error));
            EXPECT_NE(
                error.find("inflates past the " + std::to_string(w) + "x" + std::to_string(h - 1)),
                std::string::npos)
                << error;
          }
        }
      }
    }
  }
}

TEST(SdlPictureDecoderWork, APngInflatingTowardAGibibyteIsRefusedAtOnce) {
  SdlPictureDecoder decoder;
  for (int side : {1, 64, 1024}) {
    SCOPED_TRACE(side);
    std::string error;
    EXPECT_FALSE(decoder.Decode(heelwell::testing::InflatingPngBytes(side, 1000), &error));
    EXPECT_NE(error.find("inflates past"), std::string::npos) << error;
  }
}

// Compressed text and colour profiles are never inflated: only the chunks the picture is made
// of reach the decoder, in their order.
TEST(SdlPictureDecoderWork, OnlyThePicturesOwnChunksReachTheDecoder) {
  const std::string png = heelwell::testing::EncodedPng(5, 4, 3, 8, false);
  std::string withExtras = png.substr(0, 33);  // signature and header
  for (const char* type : {"zTXt", "iCCP", "tEXt", "abCd"})
    heelwell::testing::detail::Chunk(withExtras, type, std::string(40, 'x'));
  withExtras += png.substr(33);
  std::string error;
  const std::optional<std::string> bounded = BoundedPng(withExtras, &error);
  ASSERT_TRUE(bounded) << error;
  EXPECT_EQ(*bounded, png);
  EXPECT_TRUE(SdlPictureDecoder().Decode(withExtras, &error)) << error;
}

TEST(SdlPictureDecoderWork, JpegsDecodeUpToTheScanLimit) {
  SdlPictureDecoder decoder;
  for (bool grey : {false, true}) {
    for (bool progressive : {false, true}) {
      SCOPED_TRACE(engine::Str(grey ? "grey" : "colour", progressive ? ", progressive" : ""));
      const std::string jpeg = heelwell::testing::EncodedJpeg(37, 21, 85, grey, progressive);
      std::string error;
      auto picture = decoder.Decode(jpeg, &error);
      ASSERT_TRUE(picture) << error;
      EXPECT_EQ(picture->width, 37);
      EXPECT_EQ(picture->height, 21);
    }
  }
  // A progressive JPEG of ten scans with its last scan sent again and again: each costs a pass
  // over the whole picture.
  const std::string jpeg = heelwell::testing::EncodedJpeg(1024, 1024, 1, false, true);
  std::string error;
  EXPECT_TRUE(decoder.Decode(heelwell::testing::WithLastScanRepeated(jpeg, 54), &error)) << error;
  EXPECT_FALSE(decoder.Decode(heelwell::testing::WithLastScanRepeated(jpeg, 55), &error));
  EXPECT_NE(error.find("more than 64 scans"), std::string::npos) << error;
}

std::string Svg(int side, const std::string& body, const std::string& before = "") {
  return engine::Str(before, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", side,
                     "\" height=\"", side, "\">", body, "</svg>");
}
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int n = 0; n < times; ++n) out += text;
  return out;
}
// Path data of `numbers` numbers.
std::string PathData(int numbers) {
  std::string d = "M0 0";
  for (int n = 2; n < numbers; n += 2) d += engine::Str(" L", n % 97, " ", n % 89);
  return d;
}

struct SvgBudgetCase {
  const char* name;
  std::string svg;
  const char* refusal;  // nullptr: drawn
};

class SdlPictureDecoderSvgBudget : public ::testing::TestWithParam<SvgBudgetCase> {};

TEST_P(SdlPictureDecoderSvgBudget, DrawsWhatIsWithinAndRefusesWhatIsNot) {
  const SvgBudgetCase& c = GetParam();
  std::string error;
  auto picture = SdlPictureDecoder().Decode(c.svg, &error);
  if (!c.refusal) {
    EXPECT_TRUE(picture) << error;
  } else {
    EXPECT_FALSE(picture);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  }
}

const std::string kFullRect = "<rect width=\"1024\" height=\"1024\" fill=\"#336699\"/>";
const std::string kSmallRect = "<rect width=\"4\" height=\"4\"/>";

INSTANTIATE_TEST_SUITE_P(
    Pictures, SdlPictureDecoderSvgBudget,
    ::testing::Values(
        // The <svg> element counts: 64 in all at 1024x1024, 1024 at 256x256 and below.
        SvgBudgetCase{"SixtyFourElementsAt1024", Svg(1024, Repeat(kFullRect, 63)), nullptr},
        SvgBudgetCase{"SixtyFiveElementsAt1024", Svg(1024, Repeat(kFullRect, 64)), "elements"},
        SvgBudgetCase{"AThousandElementsAt256", Svg(256, Repeat(kSmallRect, 1023)), nullptr},
        SvgBudgetCase{"OneMoreAt256", Svg(256, Repeat(kSmallRect, 1024)), "elements"},
        SvgBudgetCase{"OneMoreAt16", Svg(16, Repeat(kSmallRect, 1024)), "elements"},
        // Declarations, comments and closing tags are no elements.
        SvgBudgetCase{"DoctypeAndCommentsAreNoElements",
                      Svg(1024, Repeat("<!-- a --><g></g>", 63),
                          "<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
                          "1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"),
                      nullptr},
        SvgBudgetCase{"PathSegmentsUpToTheLimit", Svg(512, "<path d=\"" + PathData(8192) + "\"/>"),
                      nullptr},
        SvgBudgetCase{"OneSegmentMore", Svg(512, "<path d=\"" + PathData(8192) + " Z\"/>"),
                      "path segments"},
        SvgBudgetCase{"SegmentsOfAllPathsAndPolylines",
                      Svg(512, "<path d=\"" + PathData(4096) + "\"/><polyline points=\"" +
                                   PathData(4098).substr(1) + "\"/>"),
                      "path segments"},
        SvgBudgetCase{"OverTheBytes",
                      Svg(64, "<!--" + std::string(kSvgMaxBytes, ' ') + "--><rect/>"), "bytes"},
        SvgBudgetCase{"TheHundredAndFiftyThousandSegmentPath",
                      heelwell::testing::ManySegmentSvgBytes(1024, 150000), "over the limit"},
        SvgBudgetCase{"ManySegmentsInFewBytes", heelwell::testing::ManySegmentSvgBytes(1024, 10000),
                      "path segments"}),
    [](const auto& info) { return std::string(info.param.name); });

// SVGs that SDL2_image's SVG code mishandles (it leaks what it parsed when it finds no size, reads
// past the stops of a gradient that has one or a style rule left open, and cuts dashes without
// end), found by the fuzz target. Each is read here
// as that parser reads it and refused before SDL2_image sees it; the ones it handles still pass.
struct SvgTrapCase {
  const char* name;
  std::string svg;
  bool drawn;
};

class SdlPictureDecoderSvgTraps : public ::testing::TestWithParam<SvgTrapCase> {};

TEST_P(SdlPictureDecoderSvgTraps, AreRefusedBeforeSdlImageSeesThem) {
  const SvgTrapCase& c = GetParam();
  std::string error;
  const auto picture = SdlPictureDecoder().Decode(c.svg, &error);
  EXPECT_EQ(picture.has_value(), c.drawn) << error;
  // Refused by the checks, not by a failed decoding: SDL2_image never saw it.
  EXPECT_EQ(error.find("could not decode"), std::string::npos) << error;
}

const char kStop0[] = "<stop offset=\"0\" stop-color=\"#00f\"/>";
const char kStop1[] = "<stop offset=\"1\" stop-color=\"#f00\"/>";
const char kFilled[] = "<rect width=\"20\" height=\"20\" fill=\"url(#g)\"/>";
std::string Gradient(const std::string& inside) {
  return "<linearGradient id=\"g\">" + inside + "</linearGradient>";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SdlPictureDecoderSvgTraps,
    ::testing::Values(
        // A name without a value takes the next value: the parser finds no width.
        SvgTrapCase{"AttributeWithoutAValue", "<svg m width=\"1\" height=\"1\"></svg>", false},
        // The declaration ends at its first '>', so the <svg inside it is no element.
        SvgTrapCase{"SvgInsideTheDoctype",
                    "<!DOCTYPE svg [<!ENTITY e \"<svg width='8' height='8'>\">]><svg "
                    "xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"8\" height=\"8\"/></svg>",
                    false},
        SvgTrapCase{"DoctypeBeforeTheSvg",
                    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
                        Svg(8, "<rect width=\"8\" height=\"8\"/>"),
                    true},
        SvgTrapCase{"SvgInsideDefs", "<defs><svg width=\"4\" height=\"2\"></svg></defs>", false},
        SvgTrapCase{"SecondSvgElement", Svg(8, "<svg width=\"0\" height=\"0\"/>"), false},
        SvgTrapCase{"LastHeightEmpty", "<svg width=\"2\" height=\"4\" height=\"\"></svg>", false},
        SvgTrapCase{"ShortViewBoxHidesTheSize", "<svg viewBox=\"\" width=\"4\" height=\"2\"></svg>",
                    false},
        SvgTrapCase{"ViewBoxNumbersRunTogether", "<svg viewBox=\"10-1 0 20 20\"></svg>", false},
        SvgTrapCase{"ViewBoxStartingWithSpace", "<svg viewBox=\" 5 0 20 20\"></svg>", false},
        SvgTrapCase{"PlainViewBox", "<svg viewBox=\"-10 -10 20 20\"><rect/></svg>", true},
        SvgTrapCase{"NulByte", std::string("<svg width=\"4\" height=\"4\">") + '\0' + "</svg>",
                    false},
        SvgTrapCase{"StyleRuleLeftOpen", Svg(4, "<style>.a{fill:red</style><line class=\"a\"/>"),
                    false},
        // Found by the fuzz target in CI: a selector with no rule after it, the sheet ended by
        // the next tag (SDL2_image read through a null pointer).
        SvgTrapCase{"SelectorWithoutARule",
                    std::string("<svg width=\"4\"height=\"2><style>.\t<ellipse class=\">"), false},
        SvgTrapCase{"StyleSheetWithRules",
                    Svg(4, "<style> .a{fill:red} </style><line class=\"a\"/>"), true},
        SvgTrapCase{"SecondStyleRuleLeftOpen",
                    Svg(4, "<style>.a{fill:red}</style><style>.b{</style><line class=\"b\"/>"),
                    false},
        SvgTrapCase{"StyleRulesClosed",
                    Svg(4, "<style>.a{fill:red}.b{stroke:blue}</style><line class=\"a b\"/>"),
                    true},
        SvgTrapCase{"GradientOfOneStop", Svg(40, Gradient(kStop1) + kFilled), false},
        SvgTrapCase{"RadialGradientOfOneStop",
                    Svg(40, std::string("<radialGradient id=\"g\">") + kStop1 +
                                "</radialGradient>" + kFilled),
                    false},
        // The second stop comes too late for the shape, which took the gradient as it was.
        SvgTrapCase{"SecondStopAfterTheShape", Svg(40, Gradient(kStop0) + kFilled + kStop1), false},
        SvgTrapCase{"GradientOfTwoStops", Svg(40, Gradient(std::string(kStop0) + kStop1) + kFilled),
                    true},
        SvgTrapCase{"GradientOfNoStops", Svg(40, Gradient("") + kFilled), true},
        // Dashes are cut along the whole path, drawn far outside the picture or not.
        SvgTrapCase{"DashedStrokeOfAHugePath",
                    Svg(30,
                        "<polyline points=\"0 0 2e29 2e29\" stroke=\"#321\" "
                        "stroke-dasharray=\"4 2 1\"/>"),
                    false},
        SvgTrapCase{"DashesInAStyle",
                    Svg(30, "<line x2=\"9\" style=\"stroke:#000;stroke-dasharray:1\"/>"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// SDL2_image is opened when the first picture is decoded. Without it (not there, or a library
// that is not SDL2_image), every picture fails as an unreadable one does, and the reason is one
// error line however many pictures ask.
TEST(SdlPictureDecoderWithoutLibrary, EveryPictureFailsWithOneErrorLine) {
  struct Case {
    const char* library;
    const char* reason;
  };
  for (const Case& c : {Case{"libheelwell-absent-image.so.0", "could not be opened"},
                        Case{"libz.so.1", "has no IMG_Load"}}) {
    engine::LogCapture log;
    const SdlPictureDecoder decoder(services::kMaxPictureSide, c.library);
    for (const std::string& picture : {PngBytes(2, 2,
                                                [](int, int) {
                                                  return Pixel{1, 2, 3, 255};
                                                }),
                                       SvgBytes(8, 8, "#00F")}) {
      std::string error;
      EXPECT_FALSE(decoder.Decode(picture, &error).has_value()) << c.library;
      EXPECT_NE(error.find("pictures cannot be decoded"), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(log.CountContaining(c.library, engine::LogLevel::Error), 1) << c.library;
  }
  // The game's own library still decodes.
  std::string error;
  EXPECT_TRUE(SdlPictureDecoder().Decode(SvgBytes(8, 8, "#00F"), &error).has_value()) << error;
}

}  // namespace
}  // namespace heelwell::backend
