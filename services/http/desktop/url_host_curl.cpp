// The host check of an address with libcurl's own parser, the one that fetches it (the desktop).
#include <curl/curl.h>

#include <memory>
#include <string>

#include "services/http/url_host.hpp"

namespace heelwell::services {
namespace {

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::string CheckHost(std::string_view url) {
  std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
  if (!parsed) return "out of memory";
  std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return "malformed address";
  }
  char* rawHost = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK || rawHost == nullptr) {
    return "address has no host";
  }
  std::unique_ptr<char, CurlTextFree> host(rawHost);
  if (host.get()[0] == '\0') return "address has no host";
  return {};
}

}  // namespace heelwell::services
