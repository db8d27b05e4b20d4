#pragma once
// Pictures written by the real encoders (libpng, libjpeg) in memory, in every layout they have,
// for the tests of the picture decoder and the seeds of its fuzzer.
#include <string>
#include <vector>

namespace heelwell::testing {

// A `width` x `height` PNG of colour type `colorType` (0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA) at `depth` bits, interlaced (Adam7) or not, with its image data compressed by
// zlib; the pixels are a pattern that uses every row.
std::string EncodedPng(int width, int height, int colorType, int depth, bool interlaced);

// A `width` x `height` JPEG at `quality`, colour (or grey), baseline or progressive.
std::string EncodedJpeg(int width, int height, int quality, bool grey, bool progressive);

// The JPEG with its last scan repeated `times` times more before the end of the image.
std::string WithLastScanRepeated(const std::string& jpeg, int times);

}  // namespace heelwell::testing
