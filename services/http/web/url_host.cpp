// The host check of an address in the page: the authority between "://" and the first '/', '?'
// or '#', without its user part and port, must be a host name, an IPv4 address or a bracketed
// IPv6 address. The browser's fetch parses the address again and refuses what it cannot read.
#include "services/http/url_host.hpp"

#include <algorithm>
#include <cctype>

namespace heelwell::services {

std::string CheckHost(std::string_view url) {
  const size_t start = url.find("://");
  if (start == std::string_view::npos) return "malformed address";
  std::string_view authority = url.substr(start + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return "malformed address";
    std::string_view rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!std::all_of(host.begin(), host.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        }))
      return "malformed address";
    authority = rest;  // what may follow: a port
  } else {
    const size_t colon = host.find(':');
    authority = colon == std::string_view::npos ? std::string_view{} : host.substr(colon);
    host = host.substr(0, colon);
    if (!std::all_of(host.begin(), host.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                 c == '%';
        }))
      return "malformed address";
  }
  if (!authority.empty()) {
    if (authority.front() != ':' ||
        !std::all_of(authority.begin() + 1, authority.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return "malformed address";
  }
  if (host.empty()) return "address has no host";
  return {};
}

}  // namespace heelwell::services
