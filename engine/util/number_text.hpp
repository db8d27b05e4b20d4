#pragma once
// Numbers to and from text as std::to_chars and std::from_chars write and read them: the
// shortest text that reads back to the same value, in no locale; a parse takes no leading space
// or '+'. The WebAssembly toolchain's library has them for integers only, so floating-point
// numbers take a portable route there (engine/util/number_text.cpp), checked to round-trip.
#include <charconv>
#include <system_error>
#include <type_traits>

namespace heelwell::engine {

namespace number_text {
std::to_chars_result FloatToChars(char* first, char* last, double value, int maxDigits);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);
}  // namespace number_text

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<T>)
    return number_text::FloatToChars(first, last, value, std::is_same_v<T, float> ? 9 : 17);
  else
#endif
    return std::to_chars(first, last, value);
}

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<T>) {
    double parsed = 0;
    const std::from_chars_result result = number_text::FloatFromChars(first, last, parsed);
    if (result.ec == std::errc()) value = static_cast<T>(parsed);
    return result;
  } else
#endif
    return std::from_chars(first, last, value);
}

}  // namespace heelwell::engine
