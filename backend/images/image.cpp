/*
 * Loads pictures as packed RGBA bytes and saves them as PNG. Loading goes through the function
 * table of SdlImageLibrary and fails with that library's own reason when it cannot be opened;
 * saving does not need it, since EncodePng makes the bytes and plain stdio writes them.
 */
#include "backend/images/image.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "backend/images/png_encoder.hpp"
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
  // The surface's rows start `pitch` bytes apart, which may exceed width * 4, while the picture's
  // rows touch.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    if (error) *error = "the picture is empty";
    return false;
  }
  // Encoded before the file is opened, because "wb" empties an existing file at once; a failed
  // encoding leaves that file alone.
  const std::string png = EncodePng(image);
  if (png.empty()) {
    if (error) *error = "the picture could not be compressed";
    return false;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  if (!ok && error) *error = std::strerror(errno);
  // Buffered bytes may reach the disk only here, so a full disk can show up after a complete
  // fwrite. The file is closed in either case, and an earlier failure keeps its reason.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    if (error) *error = std::strerror(errno);
  }
  if (!ok) std::remove(file.c_str());
  return ok;
}

}  // namespace heelwell::backend
