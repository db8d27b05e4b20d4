#pragma once
// libcurl, opened when the first request is made instead of at the game's start: the library
// brings a long chain of its own (TLS, Kerberos, LDAP, ssh, ...) that a start which fetches
// nothing should not load. libcurl's ABI (soname 4) is stable; its header gives the types.
#include <curl/curl.h>

#include <string>

namespace heelwell::services {

// The functions the HTTP client calls, resolved from the library by name.
struct CurlLibrary {
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) urlCleanup = nullptr;
  decltype(&::curl_url_set) urlSet = nullptr;
  decltype(&::curl_url_get) urlGet = nullptr;
  decltype(&::curl_free) free = nullptr;

  // The library of that name, opened and set up (curl_global_init) on the first call for it and
  // kept for the life of the process; later calls return the same. Null, with the reason in
  // `error`, when it cannot be opened or lacks a function; the reason is logged as an error once,
  // and every later call for that name fails the same way without trying again. Thread-safe.
  static const CurlLibrary* Open(const std::string& soname, std::string* error);
};

}  // namespace heelwell::services
