#include "backend/images/image.hpp"

#include <SDL.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/images/sdl_image_library.hpp"

namespace heelwell::backend {

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Image> LoadImageFile(const std::filesystem::path& file, std::string* error) {
  std::string unavailable;
  const SdlImageLibrary* images = SdlImageLibrary::Open(&unavailable);
  if (!images) {
    if (error) *error = unavailable;
    return std::nullopt;
  }
  SDL_Surface* loaded = images->load(file.c_str());
  if (!loaded) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  Image image{rgba->w, rgba->h, {}};
  image.rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

namespace {

// libpng reports errors through a callback that must not return: it jumps back to the setjmp in
// WritePng with the message kept here.
struct PngErrors {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngErrors*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// A screenshot is written for speed, not size: zlib's fastest level and no row filter. The game's
// flat colours repeat within a row, which deflate finds as they are; a filter costs a pass over
// the picture and, on the game's frames, made the files larger (a quarter to a third with "up").
// The pixels are the same either way.
bool WritePng(const Image& image, std::FILE* out, std::string* error) {
  PngErrors errors;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = "out of memory";
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<size_t>(image.height));
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = image.rgba.data() + y * static_cast<size_t>(image.width) * 4;
  const bool ok = [&] {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(rows.size()));
    png_write_end(png, nullptr);
    return true;
  }();
  png_destroy_write_struct(&png, &info);
  if (!ok && error) *error = errors.message;
  return ok;
}

}  // namespace

bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    if (error) *error = "the picture is empty";
    return false;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  bool ok = WritePng(image, out, error);
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    if (error) *error = std::strerror(errno);
  }
  if (!ok) std::remove(file.c_str());
  return ok;
}

}  // namespace heelwell::backend
