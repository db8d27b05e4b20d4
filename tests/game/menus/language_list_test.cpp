// The list of languages the settings panel cycles through, read from its content file.
#include "game/menus/language_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace heelwell::game {
namespace {

std::vector<Language> Read(const std::string& json, std::vector<std::string>* problems) {
  testing::ScratchDir dir("heelwell-languages");
  const auto file = dir.path() / "languages.json";
  testing::WriteWholeFile(file, json);
  return ReadLanguages(file, problems);
}

TEST(LanguageList, TheGamesOwnListReadsInOrderWithNativeNames) {
  std::vector<std::string> problems;
  const std::vector<Language> list = ReadLanguages(
      std::filesystem::path(HEELWELL_TEST_CONTENT_DIR) / "strings/languages.json", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0].code, "en");
  EXPECT_EQ(list[0].name, "English");
  EXPECT_EQ(list[2].name, "Espa\xc3\xb1ol") << "a name is the language's own, in UTF-8";
}

TEST(LanguageList, FaultyEntriesAndFilesAreLeftOutAndNamed) {
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> codes;
    size_t problems;
  };
  const Case cases[] = {
      {"entries without a code or a name, a repeated code, a number for a name",
       R"({"languages": [{"code": "en", "name": "English"}, {"name": "Nameless"},
           {"code": "de"}, {"code": "en", "name": "Again"}, {"code": "fr", "name": 7},
           {"code": "", "name": "Empty"}, {"code": "es", "name": "Espanol"}]})",
       {"en", "es"},
       5},
      {"not JSON", R"({"languages": [)", {}, 1},
      {"no list", R"({"languages": {"code": "en"}})", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    std::vector<std::string> codes;
    for (const Language& l : Read(c.json, &problems)) codes.push_back(l.code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(problems.size(), c.problems);
  }
  std::vector<std::string> problems;
  EXPECT_TRUE(ReadLanguages("/nonexistent/heelwell/languages.json", &problems).empty());
  EXPECT_EQ(problems.size(), 1u) << "a missing file is one problem, not a crash";
}

TEST(LanguageList, TheChoiceGoesThroughEveryLanguageAndBackToTheSystem) {
  const std::vector<Language> list{{"en", "English"}, {"de", "Deutsch"}, {"es", "Espanol"}};
  struct Case {
    const char* current;
    const char* next;
    const char* shown;  // the name shown for `current`
  };
  const Case cases[] = {
      {"", "en", "System"},  {"en", "de", "English"}, {"de", "es", "Deutsch"},
      {"es", "", "Espanol"}, {"xx", "en", "System"},  // no longer listed: as the system
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextLanguage(list, c.current), c.next) << c.current;
    EXPECT_EQ(LanguageName(list, c.current, "System"), c.shown) << c.current;
  }
  EXPECT_EQ(NextLanguage({}, "en"), "") << "without a list only the system's language remains";
}

}  // namespace
}  // namespace heelwell::game
