// The language the game speaks: the run's --lang, else the player's stored choice, else the
// system's, else English; a choice stored while the game runs re-texts the screen at once.
#include "game/menus/game_language.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/content/content_library.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/widgets.hpp"
#include "game/menus/menus_fixture.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {
namespace {

using testing::MenusWorld;

std::string PlayLabel(MenusWorld& w) {
  return w.Object("PlayButton").GetComponentInChildren<engine::Text>(true)->text;
}

// Each row sets the three sources, and an empty string means that the source says nothing.
TEST(GameLanguageChoice, TheRunsLanguageThenTheStoredOneThenTheSystemsThenEnglish) {
  struct Case {
    const char* forced;
    const char* stored;
    const char* system;
    const char* speaks;
  };
  // A language the game does not offer is passed over instead of ending the search: stored "fr"
  // with system "es_ES.UTF-8" gives "es", and system "fr_FR.UTF-8" alone gives "en".
  for (const Case& c : {Case{"", "", "", "en"}, Case{"", "", "de_DE.UTF-8", "de"},
                        Case{"", "es", "de_DE.UTF-8", "es"}, Case{"de", "es", "", "de"},
                        Case{"", "fr", "es_ES.UTF-8", "es"}, Case{"", "", "fr_FR.UTF-8", "en"}}) {
    SCOPED_TRACE(
        engine::Str("forced '", c.forced, "', stored '", c.stored, "', system '", c.system, "'"));
    MenusWorld w;
    // Stored before Install, so that the choice is already there when the language is first
    // picked.
    w.store().SetString(keys::kLanguage, c.stored);
    GameLanguage::Install(w.world(), c.forced, c.system);
    EXPECT_EQ(w.world().content().strings().language(), c.speaks);
    // A forced language must not overwrite the stored one: with "de" forced over "es", the store
    // still holds "es".
    EXPECT_EQ(w.store().GetString(keys::kLanguage), c.stored) << "choosing is the player's";
  }
}

TEST(GameLanguageChoice, AChoiceStoredWhileTheMenuShowsReTextsItAtTheEndOfThatFrame) {
  MenusWorld w;
  GameLanguage::Install(w.world(), "", "");
  w.StartMenu();
  EXPECT_EQ(PlayLabel(w), "Play");
  w.store().SetString(keys::kLanguage, "es");
  w.world().StepFixed();
  EXPECT_EQ(PlayLabel(w), "Jugar");
  w.store().SetString(keys::kLanguage, "");  // back to the system's: none here
  w.world().StepFixed();
  EXPECT_EQ(PlayLabel(w), "Play");
}

// The environment as the C library reads it, set for one case and put back afterwards.
class Environment {
 public:
  // Clears the three variables first, so the locale of the machine running the tests cannot leak
  // into a case.
  explicit Environment(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      // The value is copied, because a later setenv or unsetenv may invalidate the pointer from
      // getenv. An unset variable is kept apart from an empty one, so that each is restored as it
      // was.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(GameLanguageChoice, TheSystemsLanguageIsReadAsTheCLibraryReadsIt) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    const char* language;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. An empty LC_ALL is passed over, but
  // "C.UTF-8" there ends the search with no language, even though LANG names German.
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es_ES.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LC_ALL", ""}, {"LANG", "es_MX"}}, "es_MX"},
  };
  for (const Case& c : cases) {
    // Lives for one turn of the loop, so its destructor restores the environment before the next
    // case saves it again.
    Environment env(c.env);
    EXPECT_EQ(SystemLanguage(), c.language);
  }
}

}  // namespace
}  // namespace heelwell::game
