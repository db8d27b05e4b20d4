/*
 * Opens a library with dlopen, leaving the handle null on failure.
 */
#include "engine/util/desktop/shared_library.hpp"

#include <dlfcn.h>

namespace heelwell::engine {

SharedLibrary SharedLibrary::Open(const std::string& soname, std::string& error) {
  SharedLibrary library;
  library.handle_ = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library.handle_) {
    // dlerror forgets its message once read, so it is read once and kept for both uses.
    const char* why = dlerror();
    error = Str(soname, " could not be opened (", why ? why : "unknown reason", ")");
  }
  return library;
}

void* SharedLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace heelwell::engine
