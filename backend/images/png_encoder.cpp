#include "backend/images/png_encoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace heelwell::backend {
namespace {

// Parts the rows are cut into: a fixed number, so that a picture makes the same file on every
// machine, however many threads compress it; more parts than threads, taken in turn, so that a
// thread with a busy part of the picture does not hold up the others.
constexpr int kParts = 8;
#ifndef __EMSCRIPTEN__
constexpr size_t kThreads = 4;  // at most, this one among them
#endif

struct Part {
  int firstRow = 0, rows = 0;
  bool last = false;
  std::string deflated;
  bool ok = false;
};

// One compressing thread's compressor and row buffer, kept from part to part.
struct Compressor {
  z_stream z{};
  bool ready = false;
  std::vector<uint8_t> raw;

  Compressor() {
    ready = deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Compressor() {
    if (ready) deflateEnd(&z);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// Each row as PNG stores it unfiltered, a zero byte before its pixels, compressed as raw deflate
// blocks that end on a byte boundary (the last part ends the stream).
void Deflate(const Image& image, Part& part, Compressor& compressor) {
  if (!compressor.ready || deflateReset(&compressor.z) != Z_OK) return;
  z_stream& z = compressor.z;
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t>& raw = compressor.raw;
  raw.resize(static_cast<size_t>(part.rows) * (stride + 1));
  for (int r = 0; r < part.rows; ++r) {
    uint8_t* row = raw.data() + static_cast<size_t>(r) * (stride + 1);
    row[0] = 0;
    std::memcpy(row + 1, image.rgba.data() + static_cast<size_t>(part.firstRow + r) * stride,
                stride);
  }
  // The bound of one stream, and room for the empty block that ends a part on a byte.
  part.deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 64);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(part.deflated.data());
  z.avail_out = static_cast<uInt>(part.deflated.size());
  const int rc = deflate(&z, part.last ? Z_FINISH : Z_SYNC_FLUSH);
  part.ok = (part.last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
  part.deflated.resize(z.total_out);
}

// The checksum of the uncompressed stream: each row's zero filter byte, then its pixels. Taken
// in one pass rather than joined from the parts' (zlib's joining takes a file offset, whose width
// differs between the page's build of zlib and its header).
uLong AdlerOfRows(const Image& image) {
  const size_t stride = static_cast<size_t>(image.width) * 4;
  const Bytef filter = 0;
  uLong adler = adler32(0, nullptr, 0);
  for (int r = 0; r < image.height; ++r) {
    adler = adler32(adler, &filter, 1);
    adler = adler32(adler, image.rgba.data() + static_cast<size_t>(r) * stride,
                    static_cast<uInt>(stride));
  }
  return adler;
}

void PutU32(std::string& out, uint32_t v) {
  const std::array<char, 4> bytes = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                                     static_cast<char>(v >> 8), static_cast<char>(v)};
  out.append(bytes.data(), bytes.size());
}

void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  PutU32(out, static_cast<uint32_t>(
                  crc32(crc32(0, nullptr, 0), checked, static_cast<uInt>(out.size() - typeAt))));
}

}  // namespace

std::string EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return {};
  const int parts = std::min(kParts, image.height);
  std::vector<Part> cut(static_cast<size_t>(parts));
  for (int i = 0; i < parts; ++i) {
    Part& part = cut[static_cast<size_t>(i)];
    part.firstRow = image.height * i / parts;
    part.rows = image.height * (i + 1) / parts - part.firstRow;
    part.last = i == parts - 1;
  }
  // Compressed here and on helpers beside this thread where threads can be had (the page has
  // none: there, and whenever a thread cannot start, this thread compresses every part).
  std::atomic<size_t> next{0};
  auto work = [&image, &cut, &next] {
    Compressor compressor;
    for (size_t i = next++; i < cut.size(); i = next++) Deflate(image, cut[i], compressor);
  };
  std::vector<std::thread> helpers;
#ifndef __EMSCRIPTEN__
  for (size_t i = 1; i < std::min(kThreads, cut.size()); ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
#endif
  work();
  for (std::thread& helper : helpers) helper.join();

  std::string stream = {'\x78', '\x01'};  // deflate, 32 KB window, fastest level
  for (const Part& part : cut) {
    if (!part.ok) return {};
    stream += part.deflated;
  }
  PutU32(stream, static_cast<uint32_t>(AdlerOfRows(image)));

  std::string header;
  PutU32(header, static_cast<uint32_t>(image.width));
  PutU32(header, static_cast<uint32_t>(image.height));
  header += {'\x08', '\x06', '\x00', '\x00', '\x00'};  // 8 bits, RGBA, deflate, no filter, rows
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", stream);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace heelwell::backend
