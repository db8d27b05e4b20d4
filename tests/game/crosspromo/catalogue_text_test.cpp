// Reading the catalogue and settings texts: numbers, store identifiers, address encoding and the
// lines let into the game.
#include "game/crosspromo/catalogue_text.hpp"

#include <gtest/gtest.h>

#include "engine/util/log.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game::catalogue {
namespace {

// Small literal inputs pin down how downloaded text is parsed, checked and encoded before the game
// uses it. Numbers and store identifiers go through tables of accepted and refused texts, while
// splitting and encoding are compared with exact results. The catalogue cases then run whole texts
// through AdmitCatalogue, with keys::IsOwnKey as the test for reserved names, and look at both of
// its outputs: the lines admitted and the reasons for those dropped.
TEST(CatalogueText, SettingsNumbers) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Blanks are trimmed at the ends but not inside, so " 30\n" is 30 while "3 0" has no value.
  // Out-of-range numbers are refused rather than clamped: 2147483647 parses, 2147483648 does not.
  const Case cases[] = {
      {"30", 30},
      {" 30\n", 30},
      {"\t-5\r\n", -5},
      {"+7", 7},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"99999999999999999999", {}},
      {"", {}},
      {"  ", {}},
      {"five", {}},
      {"30 seconds", {}},
      {"3 0", {}},
      {"0x10", {}},
      {"1.5", {}},
      {"-", {}},
      {"--1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(CatalogueText, StoreIdentifiers) {
  for (const char* good :
       {"com.heelwell.footdoctor", "1234567890", "a", "Com.Example2.App", "x.y1"})
    EXPECT_TRUE(IsStoreIdentifier(good)) << good;
  // A leading digit is fine only when the whole name is digits: "1234567890" passes above, but
  // "9com", "com.1x" and "1.2" fail.
  for (const char* bad : {"", "../x", "com.with space", "com/x", "com.x?y", "com-x", "com_x",
                          "com.x\r", "caf\xC3\xA9", "%2E%2E",
                          // dots alone, and names that are empty or start with a digit
                          ".", "..", "...", "com..x", ".com", "com.", "com.1x", "1.2", "9com"})
    EXPECT_FALSE(IsStoreIdentifier(bad)) << bad;
}

TEST(CatalogueText, PercentEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(PercentEncode("com.example.app_5"), "com.example.app_5");
  EXPECT_EQ(PercentEncode("a-b~c"), "a-b~c");
  // Dots are unreserved, so "../" becomes "..%2F" with its dots intact. Refusing names made of
  // dots is the job of IsStoreIdentifier, not of the encoder.
  EXPECT_EQ(PercentEncode("../x y?z#w&v=1%"), "..%2Fx%20y%3Fz%23w%26v%3D1%25");
  EXPECT_EQ(PercentEncode("\r\n\xFF"), "%0D%0A%FF");
}

TEST(CatalogueText, LinesAndFields) {
  EXPECT_TRUE(SplitLines("").empty());
  EXPECT_EQ(SplitLines("a_1\nb_2"), (std::vector<std::string>{"a_1", "b_2"}));
  // A closing newline yields a last empty line, although an empty text yields no lines at all.
  EXPECT_EQ(SplitLines("a_1\n"), (std::vector<std::string>{"a_1", ""}));
  EXPECT_EQ(Fields("com.a_5_7"), (std::vector<std::string_view>{"com.a", "5", "7"}));
  EXPECT_EQ(Fields("com.a"), (std::vector<std::string_view>{"com.a"}));
  EXPECT_EQ(Fields("com.a_"), (std::vector<std::string_view>{"com.a", ""}));
}

TEST(CatalogueText, AdmitsOnlyWellFormedPackagesThatAreNoKeyOfTheGame) {
  // Of the eleven lines, five are admitted and six dropped, the blank third line among them. Keys
  // match by exact case, so "totalcoins" passes where "TotalCoins" does not.
  const AdmittedCatalogue admitted = AdmitCatalogue(
      "com.a_5\nTotalCoins_5\n\n../b_5\ncom.c_x\ntotalcoins_5\nGameToShow_1\n123_0\nBestStars3_5\n"
      "Language_5\nBestStarsX_5",
      keys::IsOwnKey);
  // A malformed category is not this check's business: the rotation reports it where it is read.
  EXPECT_EQ(admitted.lines, (std::vector<std::string>{"com.a_5", "com.c_x", "totalcoins_5", "123_0",
                                                      "BestStarsX_5"}));
  ASSERT_EQ(admitted.dropped.size(), 6u);
  EXPECT_NE(admitted.dropped[0].find("line 2"), std::string::npos);
  EXPECT_NE(admitted.dropped[0].find("game's own settings keys"), std::string::npos);
  EXPECT_NE(admitted.dropped[2].find("\"../b_5\""), std::string::npos);
}

TEST(CatalogueText, ReadsNoMoreThanTheLineLimit) {
  for (size_t count : {kMaxCatalogueLines, kMaxCatalogueLines + 1, size_t{5000}}) {
    std::string text;
    for (size_t n = 0; n < count; ++n) text += engine::Str(n == 0 ? "" : "\n", "com.g", n, "_5");
    const AdmittedCatalogue admitted = AdmitCatalogue(text, keys::IsOwnKey);
    EXPECT_EQ(admitted.lines.size(), kMaxCatalogueLines) << count;
    EXPECT_EQ(admitted.lines.back(), engine::Str("com.g", kMaxCatalogueLines - 1, "_5"));
    // The whole surplus is reported in one entry, however many lines were cut.
    EXPECT_EQ(admitted.dropped.size(), count > kMaxCatalogueLines ? 1u : 0u) << count;
  }
}

TEST(CatalogueText, DroppedLinesAreSafeToLog) {
  const AdmittedCatalogue admitted = AdmitCatalogue("bad line\r[error] forged_5", keys::IsOwnKey);
  ASSERT_EQ(admitted.dropped.size(), 1u);
  const std::string& reason = admitted.dropped[0];
  const size_t open = reason.find('"');
  // The reason quotes the line, so the text is cut out between the first quote and the one before
  // " dropped".
  const std::string quoted = reason.substr(open + 1, reason.rfind("\" dropped") - open - 1);
  EXPECT_EQ(quoted, "bad%20line%0D[error]%20forged_5");
}

}  // namespace
}  // namespace heelwell::game::catalogue
