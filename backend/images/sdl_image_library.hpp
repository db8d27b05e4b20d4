#pragma once
// SDL2_image, opened when the first picture is rasterised or decoded instead of at the game's
// start: the library brings the chains of formats the game never reads (TIFF, WebP, ...), and a
// start whose pictures all come from the rasterised-picture cache needs none of it. Its header
// gives the types; the soname (2.0.0) is SDL2_image's stable ABI. The page links the library
// instead, and Open hands out its functions.
#include <SDL_image.h>

#include <string>

namespace heelwell::backend {

// The functions the game calls, resolved from the library by name.
struct SdlImageLibrary {
  decltype(&::IMG_Load) load = nullptr;
  decltype(&::IMG_LoadPNG_RW) loadPng = nullptr;
  decltype(&::IMG_LoadJPG_RW) loadJpg = nullptr;
  decltype(&::IMG_LoadSizedSVG_RW) loadSizedSvg = nullptr;

  // The library of that name, opened on the first call for it and kept for the life of the
  // process; later calls return the same. Null, with the reason in `error`, when it cannot be
  // opened or lacks a function; the reason is logged as an error once, and every later call for
  // that name fails the same way without trying again. Thread-safe.
  static const SdlImageLibrary* Open(const std::string& soname, std::string* error);
  // The game's own: libSDL2_image-2.0.so.0.
  static const SdlImageLibrary* Open(std::string* error);
};

}  // namespace heelwell::backend
