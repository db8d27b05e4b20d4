/*
 * Builds a table of libcurl function pointers, looked up by symbol name at run time. Open passes
 * Make to engine::OpenOnce, and Make does the work in a fixed order: open the library, fill the
 * table, check it, run the global set-up. A table is handed out only when all four have succeeded;
 * otherwise the result is null and the reason is in the error text.
 */
#include "services/http/desktop/curl_library.hpp"

#include <memory>

#include "engine/util/desktop/shared_library.hpp"
#include "engine/util/log.hpp"

namespace heelwell::services {

using engine::Str;

namespace {

std::unique_ptr<CurlLibrary> Make(const std::string& soname, std::string& error) {
  // Never closed: libcurl and its TLS library register handlers that outlive any caller.
  const engine::SharedLibrary handle = engine::SharedLibrary::Open(soname, error);
  if (!handle) return nullptr;
  auto library = std::make_unique<CurlLibrary>();
  // Shared by all the Resolve calls and tested once after the last, so one check covers the whole
  // table.
  std::string missing;
  handle.Resolve("curl_global_init", library->globalInit, missing);
  handle.Resolve("curl_easy_init", library->easyInit, missing);
  handle.Resolve("curl_easy_cleanup", library->easyCleanup, missing);
  handle.Resolve("curl_easy_setopt", library->easySetopt, missing);
  handle.Resolve("curl_easy_getinfo", library->easyGetinfo, missing);
  handle.Resolve("curl_easy_perform", library->easyPerform, missing);
  handle.Resolve("curl_easy_strerror", library->easyStrerror, missing);
  handle.Resolve("curl_url", library->url, missing);
  handle.Resolve("curl_url_cleanup", library->urlCleanup, missing);
  handle.Resolve("curl_url_set", library->urlSet, missing);
  handle.Resolve("curl_url_get", library->urlGet, missing);
  handle.Resolve("curl_free", library->free, missing);
  // Must come before the first call through the table, since globalInit itself may be one of the
  // pointers still null.
  if (!missing.empty()) {
    error = Str(soname, " has no ", missing, "; it is not a libcurl of version 4");
    return nullptr;
  }
  // The global set-up runs once, before the first transfer of any client.
  if (const CURLcode code = library->globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    error = Str(soname, " could not be set up (", library->easyStrerror(code), ")");
    return nullptr;
  }
  return library;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(const std::string& soname, std::string* error) {
  return engine::OpenOnce<CurlLibrary>(soname, error, Make, "http", "nothing can be fetched");
}

}  // namespace heelwell::services
