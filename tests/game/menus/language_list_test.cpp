// The settings panel's choice of language: through every language and back to the system.
#include "game/menus/language_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heelwell::game {
namespace {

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
