#pragma once
// Pictures made to cost a decoder as much as possible for their size, for the tests and the
// benchmark of the picture decoder: small headers that promise little, bodies that demand a lot.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/util/log.hpp"
#include "support/picture_bytes.hpp"

namespace heelwell::testing {

// A PNG that declares `side` x `side` RGBA pixels but whose image data is `blocks` copies of one
// deflate block of a mebibyte of zeros (about 1 KiB each): the data inflates to `blocks` MiB
// whatever the header says, and its stream never ends. 1000 blocks are about 1 MB of file that
// inflates to about 1 GiB.
inline std::string InflatingPngBytes(int side, int blocks) {
  // One mebibyte of zeros compressed with a full flush after it, which resets the dictionary: every
  // later mebibyte compresses to the same bytes, so copies of them continue the stream validly.
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  auto compress = [&] {
    std::string produced, out(8192, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_FULL_FLUSH);
      produced.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return produced;
  };
  std::string idat = compress();  // the zlib header and the first mebibyte
  const std::string block = compress();
  deflateEnd(&z);
  for (int n = 1; n < blocks; ++n) idat += block;

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  detail::Put32(header, static_cast<uint32_t>(side));
  detail::Put32(header, static_cast<uint32_t>(side));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  detail::Chunk(png, "IHDR", header);
  detail::Chunk(png, "IDAT", idat);
  detail::Chunk(png, "IEND", "");
  return png;
}

// A `side` x `side` SVG of one path of `segments` straight segments: a zigzag of teeth 8 pixels
// wide and 32 rows deep that sweeps the picture band after band, so every segment is parsed,
// flattened, sorted and scanned over its rows. 150,000 segments at 1024 take seconds to draw.
inline std::string ManySegmentSvgBytes(int side, int segments) {
  std::string path = "M0 0";
  path.reserve(static_cast<size_t>(segments) * 12);
  const int perRow = side / 8;
  for (int n = 0; n < segments; ++n) {
    const int x = n % perRow * 8 + 4;
    const int y = (n / perRow * 8) % side + (n % 2) * 32;
    path += engine::Str(" L", x, " ", y);
  }
  return engine::Str("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", side, "\" height=\"",
                     side, "\"><path fill=\"#336699\" d=\"", path, "Z\"/></svg>");
}

}  // namespace heelwell::testing
