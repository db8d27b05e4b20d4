/*
 * Reads pictures into tightly packed RGBA bytes and writes them back as PNG through SDL_image.
 * Loading decodes under the shared SDL_image lock, then converts and copies outside it. Saving has
 * two stages: SavePng lets SDL_image encode into a string by way of StringWriter, and only a
 * complete encoding goes on to WriteWhole, which puts it on disk. Failures come back as nullopt or
 * false, with the reason in `error` if the caller passed one.
 */
#include "backend/image.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "backend/images/sdl_image_lock.hpp"

namespace heelwell::backend {

Rgba Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Rows have no padding and a pixel takes four bytes: in a picture 4 wide, pixel (1, 2) starts at
  // (2 * 4 + 1) * 4 = 36.
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<Image> LoadImageFile(const std::filesystem::path& file, std::string* error) {
  SDL_Surface* loaded = nullptr;
  {
    std::lock_guard lock(SdlImageMutex());
    loaded = IMG_Load(file.c_str());
  }
  if (!loaded) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  // RGBA32 means R, G, B, A in memory order on either endianness, the order in which At picks the
  // bytes apart.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  Image image{rgba->w, rgba->h, {}};
  image.rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's pitch may be larger than width * 4; the padding stays
  // behind.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

namespace {

// An SDL stream that appends what is written to a string, so the PNG is made in memory and the
// file is written in one go whose every failure is seen.
SDL_RWops* StringWriter(std::string* out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
    // Writing only appends; a seek tells where the end is.
    const auto size =
        static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    if ((whence == RW_SEEK_END || whence == RW_SEEK_CUR) && offset == 0) return size;
    if (whence == RW_SEEK_SET && offset == size) return size;
    return SDL_SetError("a picture being written cannot seek");
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

// Writes `bytes` to `file`, all or nothing: on any failure (a full disk among them) the partial
// file is removed and the reason given.
bool WriteWhole(const std::filesystem::path& file, const std::string& bytes, std::string* error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so it counts as a full disk and the loop cannot
      // spin.
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The descriptor is closed after a failed write too, but an error of close counts only when no
  // write failed before it, so the first reason is kept.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  ::unlink(file.c_str());
  if (error) *error = std::strerror(failure);
  return false;
}

}  // namespace

bool SavePng(const Image& image, const std::filesystem::path& file, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() !=
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    if (error) *error = "the picture is empty";
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return false;
  }
  std::string png;
  SDL_RWops* out = StringWriter(&png);
  bool encoded = false;
  if (out) {
    std::lock_guard lock(SdlImageMutex());
    // The 1 hands the stream over: SDL_image closes it whether or not the encoding worked, and the
    // close callback frees it.
    encoded = IMG_SavePNG_RW(surface, out, 1) == 0;
  }
  if (!encoded && error) *error = SDL_GetError();
  SDL_FreeSurface(surface);
  // The file is not opened until the encoding has succeeded, so a failed encoding leaves an older
  // picture there as it was.
  return encoded && WriteWhole(file, png, error);
}

}  // namespace heelwell::backend
