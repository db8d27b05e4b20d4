/*
 * Decides whether an address may be used and makes addresses printable. CheckUrl runs cheap tests
 * on the raw text first, then has libcurl parse it, and returns the first reason that applies.
 * UrlForLog works on any text, including addresses CheckUrl has refused.
 */
#include "services/http/url_check.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace heelwell::services {
namespace {

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};

// Changes only A to Z, independent of the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

}  // namespace

std::string CheckUrl(std::string_view url, std::initializer_list<std::string_view> allowedSchemes) {
  if (url.empty()) return "empty address";
  for (char c : url) {
    // A plain char may be signed, which would make bytes from 0x80 up negative and put them in the
    // wrong range.
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F)
      return "address holds a space, a control character or a non-ASCII byte";
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "address has no scheme";
  std::string scheme = Lower(url.substr(0, colon));
  if (std::find(allowedSchemes.begin(), allowedSchemes.end(), scheme) == allowedSchemes.end()) {
    return "scheme \"" + scheme + "\" is not allowed";
  }
  if (url.substr(colon, 3) != "://") return "address has no \"//\" after its scheme";
  // libcurl would read "https:///x" as host "x"; an address from outside must say its host.
  if (url.size() == colon + 3 || url[colon + 3] == '/') return "address has no host";

  std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
  if (!parsed) return "out of memory";
  // libcurl needs a terminated string, which a string_view doesn't promise. A zero byte inside was
  // refused above, so c_str() covers the whole address.
  std::string text(url);
  // The flag lets libcurl parse schemes it can't fetch itself, leaving that choice to
  // allowedSchemes.
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return "malformed address";
  }
  char* rawHost = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK || rawHost == nullptr) {
    return "address has no host";
  }
  // libcurl allocated the host text, so it has to go back through curl_free.
  std::unique_ptr<char, CurlTextFree> host(rawHost);
  if (host.get()[0] == '\0') return "address has no host";
  return {};
}

// A line feed becomes "%0A". A '%' already present is kept as it is, so "a b" and "a%20b" print
// alike and the result can't be turned back.
std::string UrlForLog(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace heelwell::services
