// Writes the seed corpus of the picture decoder's fuzz target into the folder it is given
// (fuzz/corpus/picture_decoder): small pictures made here, by libpng, libjpeg and by hand, none
// downloaded. Run it again when the seeds should change:
//
//   build/fuzz/fuzz/write_picture_seeds fuzz/corpus/picture_decoder
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/encoded_pictures.hpp"
#include "support/hostile_pictures.hpp"
#include "support/picture_bytes.hpp"

namespace {

namespace t = heelwell::testing;

// Inserts `body` as it stands, without escaping, in a root element of the given size. `before`
// goes ahead of that element, since an XML declaration or DOCTYPE is only allowed there; the
// svg_doctype seed uses it for both.
std::string Svg(int width, int height, const std::string& body, const std::string& before = "") {
  return before + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\">" + body + "</svg>\n";
}

// A small PNG with text, a colour profile and an unknown chunk before its image data.
std::string PngWithChunks() {
  const std::string png = t::EncodedPng(4, 4, 6, 8, false);
  // The PNG signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so
  // the cut at byte 33 falls right after the header. IHDR has to stay the first chunk, so nothing
  // may be inserted earlier.
  std::string out = png.substr(0, 33);
  // The length is passed because the data holds a zero byte, where a plain C string would end:
  // keyword 7, separator 1 and text 4 make 12.
  t::detail::Chunk(out, "tEXt", std::string("Comment\0seed", 12));
  // Here keyword 7, separator 1, compression method 1 and compressed text 8 make 17; a higher
  // count could read past the literal.
  t::detail::Chunk(out, "zTXt", std::string("Comment\0\0\x78\x9c\x03\x00\x00\x00\x00\x01", 17));
  // gAMA data is a four-byte big-endian number. Its first byte is zero, so without the length the
  // chunk would be empty.
  t::detail::Chunk(out, "gAMA", std::string("\x00\x00\xb1\x8f", 4));
  // The lower-case first letter marks the chunk as ancillary, so a decoder that does not know it
  // may skip it and still show the picture.
  t::detail::Chunk(out, "abCd", "unknown");
  return out + png.substr(33);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Pairs of file name and contents, all built in memory before the first file is written. The
  // EncodedPng arguments are width, height, colour type, bit depth and interlacing: 13, 7, 0, 1,
  // true is a 13 by 7 grey picture with 1 bit per pixel, interlaced.
  const std::vector<std::pair<const char*, std::string>> seeds = {
      {"png_rgba_stored.png", t::PngBytes(3, 2, t::Pixel{200, 100, 50, 128})},
      {"png_grey_1bit_interlaced.png", t::EncodedPng(13, 7, 0, 1, true)},
      {"png_palette_4bit_trns.png", t::EncodedPng(9, 5, 3, 4, false)},
      {"png_rgb_16bit.png", t::EncodedPng(6, 4, 2, 16, false)},
      {"png_grey_alpha_interlaced.png", t::EncodedPng(11, 9, 4, 8, true)},
      {"png_rgba_interlaced_16bit.png", t::EncodedPng(5, 3, 6, 16, true)},
      {"png_inflating_past_header.png", t::InflatingPngBytes(1, 2)},
      {"png_ancillary_chunks.png", PngWithChunks()},
      {"jpeg_colour.jpg", t::EncodedJpeg(16, 16, 75, false, false)},
      {"jpeg_colour_progressive.jpg", t::EncodedJpeg(17, 9, 60, false, true)},
      {"jpeg_grey_progressive.jpg", t::EncodedJpeg(24, 8, 50, true, true)},
      {"jpeg_scan_repeated.jpg", t::WithLastScanRepeated(t::EncodedJpeg(8, 8, 40, true, true), 3)},
      {"svg_rect.svg", t::SvgBytes(16, 12, "#3366CC")},
      {"svg_doctype.svg",
       Svg(24, 24, "<circle cx=\"12\" cy=\"12\" r=\"8\" fill=\"red\"/>",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
           "1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n<!ENTITY c "
           "\"#00ff00\">\n]>\n")},
      {"svg_paths.svg",
       Svg(32, 32,
           "<path d=\"M2 2 L30 2 l-4 8 H10 v6 h-4 Z M4 20 C8 12 16 28 24 20 S30 30 28 28 Q20 24 "
           "16 30 T4 28 A6 4 30 1 0 12 24 a2 2 0 0 1 4 0 z\" fill=\"#123456\" "
           "fill-rule=\"evenodd\"/>")},
      {"svg_gradients_and_style.svg",
       Svg(40, 20,
           "<defs><linearGradient id=\"g\" x1=\"0\" x2=\"1\"><stop offset=\"0\" "
           "stop-color=\"#f00\"/><stop offset=\"1\" stop-color=\"#00f\" "
           "stop-opacity=\".5\"/></linearGradient><radialGradient id=\"r\" cx=\".5\" cy=\".5\" "
           "r=\".5\" gradientUnits=\"objectBoundingBox\"><stop offset=\"0\" stop-color=\"white\"/>"
           "<stop offset=\"1\" stop-color=\"black\"/></radialGradient></defs><style>.a{fill:url(#r)"
           ";opacity:.8}</style><rect width=\"20\" height=\"20\" fill=\"url(#g)\"/><ellipse "
           "class=\"a\" cx=\"30\" cy=\"10\" rx=\"9\" ry=\"6\"/>")},
      {"svg_transforms_and_viewbox.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-10 -10 20 20\"><g "
       "transform=\"translate(1,2) rotate(30) scale(1.5,0.5) skewX(10) matrix(1 0 0 1 0 "
       "0)\"><rect x=\"-5\" y=\"-5\" width=\"10\" height=\"10\" rx=\"2\" "
       "style=\"fill:#0a0;stroke:#000;stroke-width:.5\"/></g></svg>\n"},
      {"svg_strokes.svg",
       Svg(30, 30,
           "<polyline points=\"2,2 28,4 4,14 28,28\" fill=\"none\" stroke=\"#333\" "
           "stroke-width=\"3\" stroke-linejoin=\"round\" stroke-linecap=\"square\" "
           "stroke-miterlimit=\"2\"/><polygon "
           "points=\"5 25 15 18 25 25\" fill=\"none\" stroke=\"blue\"/><line x1=\"0\" y1=\"15\" "
           "x2=\"30\" y2=\"15\" stroke=\"red\" stroke-linejoin=\"bevel\"/>")},
  };
  for (const auto& [name, bytes] : seeds) {
    // Binary mode leaves line-end bytes alone, and truncation replaces a seed from an earlier run.
    // Files of other names stay, so a seed renamed in the table leaves its old file behind.
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), folder.c_str());
  return 0;
}
