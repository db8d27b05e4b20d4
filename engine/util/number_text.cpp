#include "engine/util/number_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace heelwell::engine::number_text {

namespace {

bool ReadsBack(const char* text, double value, int maxDigits) {
  const double back = std::strtod(text, nullptr);
  return maxDigits <= 9 ? static_cast<float>(back) == static_cast<float>(value) : back == value;
}

}  // namespace

std::to_chars_result FloatToChars(char* first, char* last, double value, int maxDigits) {
  char text[48] = "";
  int length = 0;
  // The fewest significant digits that read back to the same value (floats compare as floats).
  for (int digits = 1; digits <= maxDigits; ++digits) {
    length = std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (ReadsBack(text, value, maxDigits)) break;
  }
  // Like std::to_chars, plain notation whenever it is not longer ("60", not "6e+01").
  if (std::strchr(text, 'e') != nullptr && std::fabs(value) < 1e16) {
    char plain[48];
    for (int decimals = 0; decimals <= maxDigits + 8; ++decimals) {
      const int n = std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
      if (n > length) break;
      if (ReadsBack(plain, value, maxDigits)) {
        std::memcpy(text, plain, static_cast<size_t>(n) + 1);
        length = n;
        break;
      }
    }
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
  // from_chars reads "0x10" as the 0 before the 'x'; strtod would read it as hexadecimal.
  const size_t digits = text[0] == '-' ? 1 : 0;
  if (text.size() > digits + 1 && text[digits] == '0' &&
      (text[digits + 1] == 'x' || text[digits + 1] == 'X'))
    text.resize(digits + 1);
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  value = parsed;
  return {first + (end - text.c_str()), std::errc()};
}

}  // namespace heelwell::engine::number_text
