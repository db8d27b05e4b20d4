#pragma once
// The last step of CheckUrl (url_check.hpp): the address, already known to be ASCII with an allowed
// scheme and "://" followed by something other than '/', must name a host. The authority is read
// here, without any library, so that a check costs no library load; what fetches the address
// parses it again (libcurl on the desktop, the browser in the page) and refuses what it cannot
// read.
#include <string>
#include <string_view>

namespace heelwell::services {

// Empty when the address parses with a non-empty host; otherwise the reason.
std::string CheckHost(std::string_view url);

}  // namespace heelwell::services
