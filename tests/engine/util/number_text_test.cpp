// The portable route for floating-point numbers (the page's, where the library has no
// std::to_chars for them) against the library's own on the desktop: the same shortest text, and the
// same numbers read back, refused or cut short.
#include "engine/util/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace heelwell::engine {
namespace {

template <class T>
std::string Portable(T value) {
  char text[40];
  const auto result =
      number_text::FloatToChars(text, text + sizeof text, value, std::is_same_v<T, float> ? 9 : 17);
  EXPECT_EQ(result.ec, std::errc());
  return std::string(text, result.ptr);
}

template <class T>
std::string Library(T value) {
  char text[40];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(NumberTextTest, WritesTheShortestTextThatReadsBackToTheSameValue) {
  for (float v : {0.0f, 1.0f, -2.5f, 0.1f, 1.0f / 3.0f, 0.75f, 60.0f, 1e-7f, 3.4e38f, 16777216.0f,
                  0.0166666675f}) {
    const std::string text = Portable(v);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    // The library's text, up to how an exponent is written ("1e-07" for its "1e-07").
    EXPECT_EQ(std::strtof(Library(v).c_str(), nullptr), v);
    EXPECT_EQ(text.find('e') == std::string::npos, Library(v).find('e') == std::string::npos)
        << text << " vs " << Library(v);
    EXPECT_LE(text.size(), Library(v).size() + 1) << text << " vs " << Library(v);
  }
  for (double v : {0.1, 1.0 / 60.0, -1234.5678, 1e300, 5e-324}) {
    const std::string text = Portable(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(NumberTextTest, ReadsAsFromCharsDoes) {
  struct Case {
    const char* text;
    bool ok;
    size_t used;  // characters read when ok
  };
  const Case cases[] = {
      {"0.5", true, 3}, {"-2", true, 2},  {"1e3", true, 3},  {"2.5x", true, 3}, {"", false, 0},
      {" 1", false, 0}, {"+1", false, 0}, {"0x10", true, 1}, {"abc", false, 0},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    double portable = -1, library = -1;
    const auto p = number_text::FloatFromChars(text.data(), text.data() + text.size(), portable);
    const auto l = std::from_chars(text.data(), text.data() + text.size(), library);
    EXPECT_EQ(p.ec == std::errc(), c.ok) << "'" << text << "'";
    EXPECT_EQ(l.ec == std::errc(), c.ok) << "'" << text << "' (the library)";
    if (c.ok) {
      EXPECT_EQ(p.ptr - text.data(), static_cast<long>(c.used)) << text;
      EXPECT_EQ(portable, library) << text;
    }
  }
}

TEST(NumberTextTest, ATooSmallBufferIsRefused) {
  char text[3];
  EXPECT_EQ(number_text::FloatToChars(text, text + sizeof text, 0.123456, 17).ec,
            std::errc::value_too_large);
}

}  // namespace
}  // namespace heelwell::engine
