#include "services/http/desktop/curl_library.hpp"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "engine/util/log.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

namespace {

struct Opened {
  std::unique_ptr<CurlLibrary> library;  // null when it could not be opened
  std::string error;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& missing) {
  // A pointer to function from dlsym is how POSIX hands functions out.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function && missing.empty()) missing = name;
  return function != nullptr;
}

Opened OpenLibrary(const std::string& soname) {
  Opened opened;
  // Never closed: libcurl and its TLS library register handlers that outlive any caller.
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    opened.error = Str(soname, " could not be opened (", why ? why : "unknown reason", ")");
    return opened;
  }
  auto library = std::make_unique<CurlLibrary>();
  std::string missing;
  Resolve(handle, "curl_global_init", library->globalInit, missing);
  Resolve(handle, "curl_easy_init", library->easyInit, missing);
  Resolve(handle, "curl_easy_cleanup", library->easyCleanup, missing);
  Resolve(handle, "curl_easy_setopt", library->easySetopt, missing);
  Resolve(handle, "curl_easy_getinfo", library->easyGetinfo, missing);
  Resolve(handle, "curl_easy_perform", library->easyPerform, missing);
  Resolve(handle, "curl_easy_strerror", library->easyStrerror, missing);
  Resolve(handle, "curl_url", library->url, missing);
  Resolve(handle, "curl_url_cleanup", library->urlCleanup, missing);
  Resolve(handle, "curl_url_set", library->urlSet, missing);
  Resolve(handle, "curl_url_get", library->urlGet, missing);
  Resolve(handle, "curl_free", library->free, missing);
  if (!missing.empty()) {
    opened.error = Str(soname, " has no ", missing, "; it is not a libcurl of version 4");
    return opened;
  }
  // The global set-up runs once, before the first transfer of any client.
  if (const CURLcode code = library->globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    opened.error = Str(soname, " could not be set up (", library->easyStrerror(code), ")");
    return opened;
  }
  opened.library = std::move(library);
  return opened;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(const std::string& soname, std::string* error) {
  static std::mutex mutex;
  // Kept to the very end of the process, past the static destructors, as the libraries are.
  static auto* opened = new std::map<std::string, Opened, std::less<>>;
  std::lock_guard lock(mutex);
  auto found = opened->find(soname);
  if (found == opened->end()) {
    found = opened->emplace(soname, OpenLibrary(soname)).first;
    if (!found->second.library)
      Log::Error(Str("http: ", found->second.error, "; nothing can be fetched"));
  }
  if (!found->second.library && error) *error = found->second.error;
  return found->second.library.get();
}

}  // namespace heelwell::services
