// The host check of an address: the authority between "://" and the first '/', '?' or '#',
// without its user part and port, must be a host name, an IPv4 address or a bracketed IPv6
// address, and a port a number up to 65535.
#include "services/http/url_host.hpp"

#include <algorithm>
#include <cctype>
#include <string>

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
    const std::string_view port = authority.substr(1);
    if (authority.front() != ':' || !std::all_of(port.begin(), port.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return "malformed address";
    const size_t digits = port.find_first_not_of('0');
    if (digits != std::string_view::npos &&
        (port.size() - digits > 5 || std::stoul(std::string(port.substr(digits))) > 65535))
      return "address has a port over 65535";
  }
  if (host.empty()) return "address has no host";
  return {};
}

}  // namespace heelwell::services
