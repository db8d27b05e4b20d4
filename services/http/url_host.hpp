#pragma once
// The last step of CheckUrl (url_check.hpp): the address, already known to be ASCII with an allowed
// scheme and "://" followed by something other than '/', must parse and name a host. The desktop
// asks libcurl, which fetches it; the page (whose browser fetches it) checks the authority itself.
#include <string>
#include <string_view>

namespace heelwell::services {

// Empty when the address parses with a non-empty host; otherwise the reason.
std::string CheckHost(std::string_view url);

}  // namespace heelwell::services
