/*
 * Tests an address in steps that build on each other: its bytes, the scheme, the "://", then the
 * host through CheckHost. The first step to fail supplies the reason returned. UrlForLog takes any
 * bytes, so it also suits an address that was refused.
 */
#include "services/http/url_check.hpp"

#include <algorithm>
#include <memory>

#include "services/http/url_host.hpp"

namespace heelwell::services {
namespace {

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
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F)
      return "address holds a space, a control character or a non-ASCII byte";
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "address has no scheme";
  // Only the address is lowered, so entries of allowedSchemes must be lower case: "HTTPS" in an
  // address matches "https".
  std::string scheme = Lower(url.substr(0, colon));
  if (std::find(allowedSchemes.begin(), allowedSchemes.end(), scheme) == allowedSchemes.end()) {
    return "scheme \"" + scheme + "\" is not allowed";
  }
  if (url.substr(colon, 3) != "://") return "address has no \"//\" after its scheme";
  // libcurl would read "https:///x" as host "x"; an address from outside must say its host.
  if (url.size() == colon + 3 || url[colon + 3] == '/') return "address has no host";

  return CheckHost(url);
}

std::string UrlForLog(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      // The unsigned byte keeps both indexes within 0 to 15: a newline, 0x0A, becomes %0A. A '%'
      // already present is copied unchanged.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace heelwell::services
