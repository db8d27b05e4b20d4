/*
 * Encodes pictures in memory with libpng and libjpeg and returns the file's bytes as a string.
 * Both encoders fill their rows by arithmetic on row and column, so equal arguments give equal
 * pixels. Repeating a JPEG's last scan works on the bytes alone, by finding markers and splicing,
 * without decoding.
 */
#include "support/encoded_pictures.hpp"

#include <png.h>
// clang-format off
#include <stdio.h>  // before jpeglib.h, which uses FILE without declaring it
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>

namespace heelwell::testing {

std::string EncodedPng(int width, int height, int colorType, int depth, bool interlaced) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here. A colour type and depth that do not go together,
  // such as RGB at 4 bits, are refused by png_set_IHDR and give an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // A full palette for the depth: 4 entries at 2 bits, 256 at 8. The casts wrap, so entry 7 has
    // red 259 - 256 = 3.
    for (int n = 0; n < (1 << depth); ++n)
      palette.push_back(png_color{static_cast<png_byte>(n * 37), static_cast<png_byte>(n * 91),
                                  static_cast<png_byte>(255 - n)});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Entry 0 is fully transparent and entry 1 about half; entries beyond the tRNS list count as
    // opaque.
    const png_byte alpha[] = {0, 128};
    png_set_tRNS(png, info, alpha, 2, nullptr);
  }
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height),
                                          std::vector<png_byte>(rowBytes));
  // Fills packed bytes, not pixels, so one loop serves every colour type and depth.
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rowBytes; ++x) rows[y][x] = static_cast<png_byte>(x * 13 + y * 29);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Takes the whole picture at once because Adam7 passes over the rows several times; `rows` must
  // not be resized while `pointers` is in use.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodedJpeg(int width, int height, int quality, bool grey, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates and grows the memory itself; it belongs to the
  // caller, hence the std::free after the copy.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, and they overwrite quality and scan settings, so those
  // calls come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width * c.input_components));
  while (c.next_scanline < c.image_height) {
    for (size_t x = 0; x < row.size(); ++x)
      row[x] = static_cast<JSAMPLE>((x * 7 + c.next_scanline * 3) & 0xFF);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string WithLastScanRepeated(const std::string& jpeg, int times) {
  // The last start-of-scan marker; its scan runs to the end-of-image marker.
  const size_t scan = jpeg.rfind("\xFF\xDA");
  const size_t end = jpeg.rfind("\xFF\xD9");
  // Without both markers in this order there is no scan to repeat, and the input comes back
  // unchanged.
  if (scan == std::string::npos || end == std::string::npos || end < scan) return jpeg;
  std::string out = jpeg.substr(0, end);
  // Each round appends the scan's header and data. With the scan at 600 and the end at 1000, three
  // times give 1000 + 3 * 400 + 2 = 2202 bytes.
  for (int n = 0; n < times; ++n) out += jpeg.substr(scan, end - scan);
  out += "\xFF\xD9";
  return out;
}

}  // namespace heelwell::testing
