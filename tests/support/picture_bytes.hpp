#pragma once
// Pictures made in memory for the picture tests: PNG files with uncompressed (stored) image data,
// so no library is needed to write them, and SVG texts.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/util/log.hpp"

namespace heelwell::testing {

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

namespace detail {

inline uint32_t Crc32(const std::string& bytes, size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i)
    c = table[(c ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out += type;
  out += data;
  Put32(out, Crc32(out, start));
}

}  // namespace detail

// An RGBA PNG of `width` x `height` whose pixel (x, y) is `at(x, y)`. `declaredWidth` and
// `declaredHeight`, when not 0, replace the size written in the header (a picture that lies).
inline std::string PngBytes(int width, int height, const std::function<Pixel(int, int)>& at,
                            uint32_t declaredWidth = 0, uint32_t declaredHeight = 0) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      const Pixel p = at(x, y);
      raw += static_cast<char>(p.r);
      raw += static_cast<char>(p.g);
      raw += static_cast<char>(p.b);
      raw += static_cast<char>(p.a);
    }
  }
  std::string zlib = "\x78\x01";
  size_t at0 = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at0);
    const bool last = at0 + n == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>((~n >> 8) & 0xFF);
    zlib += raw.substr(at0, n);
    at0 += n;
  } while (at0 < raw.size());
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  detail::Put32(zlib, (b << 16) | a);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  detail::Put32(header, declaredWidth ? declaredWidth : static_cast<uint32_t>(width));
  detail::Put32(header, declaredHeight ? declaredHeight : static_cast<uint32_t>(height));
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  detail::Chunk(png, "IHDR", header);
  detail::Chunk(png, "IDAT", zlib);
  detail::Chunk(png, "IEND", "");
  return png;
}

inline std::string PngBytes(int width, int height, Pixel fill) {
  return PngBytes(width, height, [fill](int, int) { return fill; });
}

// An SVG of `width` x `height` pixels filled with `fill` ("#RRGGBB").
inline std::string SvgBytes(int width, int height, const std::string& fill) {
  return engine::Str("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", width, "\" height=\"",
                     height, "\"><rect x=\"0\" y=\"0\" width=\"", width, "\" height=\"", height,
                     "\" fill=\"", fill, "\"/></svg>");
}

}  // namespace heelwell::testing
