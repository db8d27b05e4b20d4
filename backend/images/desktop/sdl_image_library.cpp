/*
 * Binds SDL2_image at run time instead of at link time, as a table of function pointers that
 * callers decode through. Both Open overloads end in engine::OpenOnce, which is given Make as the
 * step that opens the named library and fills the table.
 */
#include "backend/images/sdl_image_library.hpp"

#include <memory>

#include "engine/util/desktop/shared_library.hpp"
#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Str;

namespace {

std::unique_ptr<SdlImageLibrary> Make(const std::string& soname, std::string& error) {
  // Never closed: surfaces it made may be freed at any time later.
  const engine::SharedLibrary handle = engine::SharedLibrary::Open(soname, error);
  if (!handle) return nullptr;
  auto library = std::make_unique<SdlImageLibrary>();
  std::string missing;
  handle.Resolve("IMG_Load", library->load, missing);
  handle.Resolve("IMG_LoadPNG_RW", library->loadPng, missing);
  handle.Resolve("IMG_LoadJPG_RW", library->loadJpg, missing);
  handle.Resolve("IMG_LoadSizedSVG_RW", library->loadSizedSvg, missing);
  // Tested once after the four lookups: a single missing function refuses the whole library, so no
  // caller meets a half-filled table.
  if (!missing.empty()) {
    error = Str(soname, " has no ", missing, "; it is not an SDL2_image of 2.6 or later");
    return nullptr;
  }
  return library;
}

}  // namespace

const SdlImageLibrary* SdlImageLibrary::Open(std::string* error) {
  return Open("libSDL2_image-2.0.so.0", error);
}

const SdlImageLibrary* SdlImageLibrary::Open(const std::string& soname, std::string* error) {
  return engine::OpenOnce<SdlImageLibrary>(soname, error, Make, "pictures",
                                           "no picture can be drawn or decoded");
}

}  // namespace heelwell::backend
