#pragma once
// Checks an address from outside (content, a catalogue, a button) before anything acts on it.
#include <initializer_list>
#include <string>
#include <string_view>

namespace heelwell::services {

// Empty when `url` is a well-formed absolute address with a host whose scheme (compared without
// case) is one of `allowedSchemes`; otherwise a short reason for the log. Spaces, control
// characters and bytes outside ASCII are refused: such an address must arrive percent-encoded.
std::string CheckUrl(std::string_view url, std::initializer_list<std::string_view> allowedSchemes);

// `url` made safe to write into one log line: control characters, spaces and non-ASCII bytes become
// %XX, so an address from outside cannot forge or break log lines.
std::string UrlForLog(std::string_view url);

}  // namespace heelwell::services
