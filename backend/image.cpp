/*
 * Moves pictures between files and tightly packed RGBA memory through SDL surfaces. Loading
 * converts whatever was read to one pixel format and copies it out; saving wraps the existing
 * bytes in a surface without copying them.
 */
#include "backend/image.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace heelwell::backend {

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Image> LoadImageFile(const std::filesystem::path& file, std::string* error) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  // RGBA32 means the byte order R, G, B, A in memory on every machine, which is the order At
  // reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  Image image{rgba->w, rgba->h, {}};
  image.rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // SDL may pad its rows, so `pitch` can exceed width * 4; copying row by row drops the padding.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  // SDL will read straight from the buffer, so a size that does not match would make it read past
  // the end.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    if (error) *error = "the picture is empty";
    return false;
  }
  // The surface borrows the pixels, and saving only reads them, which makes the const_cast
  // acceptable. Freeing the surface leaves them alone.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
  if (!ok && error) *error = SDL_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace heelwell::backend
