#include "backend/images/sdl_image_library.hpp"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "engine/util/log.hpp"

namespace heelwell::backend {

using engine::Log;
using engine::Str;

namespace {

struct Opened {
  std::unique_ptr<SdlImageLibrary> library;  // null when it could not be opened
  std::string error;
};

template <typename Function>
void Resolve(void* handle, const char* name, Function& function, std::string& missing) {
  // A pointer to function from dlsym is how POSIX hands functions out.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function && missing.empty()) missing = name;
}

Opened OpenLibrary(const std::string& soname) {
  Opened opened;
  // Never closed: surfaces it made may be freed at any time later.
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    opened.error = Str(soname, " could not be opened (", why ? why : "unknown reason", ")");
    return opened;
  }
  auto library = std::make_unique<SdlImageLibrary>();
  std::string missing;
  Resolve(handle, "IMG_Load", library->load, missing);
  Resolve(handle, "IMG_LoadPNG_RW", library->loadPng, missing);
  Resolve(handle, "IMG_LoadJPG_RW", library->loadJpg, missing);
  Resolve(handle, "IMG_LoadSizedSVG_RW", library->loadSizedSvg, missing);
  if (!missing.empty()) {
    opened.error = Str(soname, " has no ", missing, "; it is not an SDL2_image of 2.6 or later");
    return opened;
  }
  opened.library = std::move(library);
  return opened;
}

}  // namespace

const SdlImageLibrary* SdlImageLibrary::Open(std::string* error) {
  return Open("libSDL2_image-2.0.so.0", error);
}

const SdlImageLibrary* SdlImageLibrary::Open(const std::string& soname, std::string* error) {
  static std::mutex mutex;
  // Kept to the very end of the process, past the static destructors, as the libraries are.
  static auto* opened = new std::map<std::string, Opened, std::less<>>;
  std::lock_guard lock(mutex);
  auto found = opened->find(soname);
  if (found == opened->end()) {
    found = opened->emplace(soname, OpenLibrary(soname)).first;
    if (!found->second.library)
      Log::Error(Str("pictures: ", found->second.error, "; no picture can be drawn or decoded"));
  }
  if (!found->second.library && error) *error = found->second.error;
  return found->second.library.get();
}

}  // namespace heelwell::backend
