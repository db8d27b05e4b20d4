#include "engine/util/number_text.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace heelwell::engine::number_text {

std::to_chars_result FloatToChars(char* first, char* last, double value, int maxDigits) {
  char text[40];
  int length = 0;
  // The fewest significant digits that read back to the same value (floats compare as floats).
  for (int digits = 1; digits <= maxDigits; ++digits) {
    length = std::snprintf(text, sizeof text, "%.*g", digits, value);
    const double back = std::strtod(text, nullptr);
    if (maxDigits <= 9 ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
  }
  if (length <= 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<size_t>(length));
  return {first + length, std::errc()};
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
  // strtod reads more than from_chars: leading space, '+', hexadecimal. Those are no number here.
  if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
    return {first, std::errc::invalid_argument};
  std::string text(first, last);
  if (text.find_first_of("xX") != std::string::npos) return {first, std::errc::invalid_argument};
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  value = parsed;
  return {first + (end - text.c_str()), std::errc()};
}

}  // namespace heelwell::engine::number_text
