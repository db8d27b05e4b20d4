// The string tables: a text by key in the language chosen, the first language as the fallback,
// languages matched from locale names, numbered places, and the faults that the content check
// reports (unreadable tables, keys the fallback lacks, places that differ).
#include "engine/content/string_tables.hpp"

#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/language.hpp"
#include "engine/ui/widgets.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using heelwell::testing::ScratchDir;
using heelwell::testing::WriteWholeFile;

// Both tables share "play" and "level", while "name" is in English alone, so a test can tell a
// fallback text from a translated one. English is listed first, and that place makes it both the
// language at the start and the fallback.
StringTables EnglishAndGerman() {
  StringTables t;
  t.Set({{"en", "English"}, {"de", "Deutsch"}},
        {{"en", {{"play", "Play"}, {"level", "Level {0}"}, {"name", "Heelwell"}}},
         {"de", {{"play", "Spielen"}, {"level", "Level {0}"}}}});
  return t;
}

TEST(StringTables, ATextComesFromTheLanguageChosenElseFromTheFirstLanguage) {
  StringTables t = EnglishAndGerman();
  EXPECT_EQ(t.language(), "en");
  EXPECT_EQ(t.Get("play"), "Play");
  ASSERT_TRUE(t.Use("de"));
  EXPECT_EQ(t.Get("play"), "Spielen");
  EXPECT_EQ(t.Get("name"), "Heelwell") << "a key German lacks reads as the English text";
  // For the same missing key Get gives back the key itself and Find gives null, so a caller that
  // has to know whether a text exists needs Find.
  EXPECT_EQ(t.Get("no.such.key"), "no.such.key") << "a missing text shows its key";
  EXPECT_EQ(t.Find("no.such.key"), nullptr);
  // Asked while German is chosen, so the next check can tell a refusal that keeps the current
  // language from one that falls back to English.
  EXPECT_FALSE(t.Use("fr"));
  EXPECT_EQ(t.language(), "de") << "an unknown language changes nothing";
}

TEST(StringTables, LanguagesAreMatchedFromLocaleNames) {
  const StringTables t = EnglishAndGerman();
  struct Case {
    const char* asked;
    const char* matched;
  };
  // Case and whatever follows the language part are ignored: "de_AT.UTF-8", "de-CH" and "DE" all
  // give "de". The part has to match whole, so "deu" gives the empty string, as do an unknown
  // language and an empty name.
  for (const Case& c :
       {Case{"de", "de"}, Case{"de_AT.UTF-8", "de"}, Case{"de-CH", "de"}, Case{"DE", "de"},
        Case{"en_GB@euro", "en"}, Case{"fr_FR.UTF-8", ""}, Case{"", ""}, Case{"deu", ""}})
    EXPECT_EQ(t.Match(c.asked), c.matched) << c.asked;
}

TEST(StringTables, PlacesAreFilledInOrderAndOthersStayAsWritten) {
  struct Case {
    const char* text;
    const char* filled;
  };
  // The arguments are "10" for place 0 and "b" for place 1, so "{1} of {0}" reads "b of 10". Place
  // 2 has no argument and stays as written. The twenty-digit number is too large for a 64-bit
  // integer and must not wrap round to a place that exists.
  for (const Case& c :
       {Case{"Level {0}", "Level 10"}, Case{"{1} of {0}", "b of 10"},
        Case{"{2} stays", "{2} stays"}, Case{"{x} {} {", "{x} {} {"}, Case{"{0}{0}", "1010"},
        Case{"{99999999999999999999}", "{99999999999999999999}"}})
    EXPECT_EQ(FillPlaces(c.text, {"10", "b"}), c.filled) << c.text;
}

TEST(StringTables, AreReadFromTheContentAndTheirFaultsAreListed) {
  ScratchDir dir;
  // Each code also names its table, as "es" does strings/es.json. The fourth entry's code is
  // reported by its index counted from zero, hence /languages/3/code below.
  WriteWholeFile(
      dir.path() / "strings/languages.json",
      R"({"languages": [{"code": "en", "name": "English"}, {"code": "es", "name": "Español"},
                                   {"code": "de", "name": "Deutsch"}, {"code": "../x", "name": "Bad"}]})");
  WriteWholeFile(dir.path() / "strings/en.json", R"({"play": "Play", "level": "Level {0}"})");
  // Three different faults: "level" lacks the {0} of the English text, "extra" is no English key,
  // and "n" is a number where a text belongs. Load reports the last one; the first two come from
  // Inconsistencies.
  WriteWholeFile(dir.path() / "strings/es.json",
                 R"({"play": "Jugar", "level": "Nivel", "extra": "Más", "n": 3})");
  WriteWholeFile(dir.path() / "strings/de.json", R"({"play": "Spielen",)");  // cut short
  StringTables t;
  std::vector<ContentError> errors;
  t.Load(dir.path(), &errors);
  std::vector<std::string> messages;
  for (const ContentError& e : errors) messages.push_back(e.file + e.path);
  // Each message is the file joined to the path inside it. A table that cannot be parsed has its
  // fault at the root, so its path is just "/".
  EXPECT_EQ(messages, (std::vector<std::string>{"strings/es.json/n", "strings/de.json/",
                                                "strings/languages.json/languages/3/code"}));
  // English and Spanish remain. The bad value "n" costs Spanish that one entry and not the whole
  // table, as the next two checks show.
  ASSERT_EQ(t.languages().size(), 2u) << "the unreadable table leaves its language out";
  EXPECT_TRUE(t.Use("es"));
  EXPECT_EQ(t.Get("play"), "Jugar");
  std::vector<std::string> faults;
  for (const ContentError& e : t.Inconsistencies()) faults.push_back(e.ToString());
  // "extra" comes before "level" here, though the table has them the other way round, so the
  // faults do not follow the order of the file.
  EXPECT_EQ(faults,
            (std::vector<std::string>{
                "strings/es.json: /extra: not a key of en.json",
                "strings/es.json: /level: its places {0}... differ from those of en.json"}));
}

// A Text with a key takes its text as the content is read, and again when the language changes,
// in the running scene and in the loaded templates alike.
class LanguageOfTexts : public ::testing::Test {
 protected:
  // The files are written before the world is made on their directory, so they are in place
  // whenever it reads them.
  void SetUp() override {
    WriteWholeFile(
        dir_.path() / "strings/languages.json",
        R"({"languages": [{"code": "en", "name": "English"}, {"code": "de", "name": "Deutsch"}]})");
    WriteWholeFile(dir_.path() / "strings/en.json", R"({"play": "Play", "title": "Heelwell"})");
    WriteWholeFile(dir_.path() / "strings/de.json", R"({"play": "Spielen"})");
    WriteWholeFile(dir_.path() / "templates/label.json", R"({"objects": [{"id": 1, "name": "Label",
        "components": [{"type": "Text", "fields": {"key": "play"}}]}]})");
    world_ = std::make_unique<heelwell::testing::TestWorld>(dir_.path());
  }
  World& world() { return world_->world(); }

  // Declared before the world and therefore destroyed after it: the directory outlasts the world
  // that reads from it.
  ScratchDir dir_;
  std::unique_ptr<heelwell::testing::TestWorld> world_;
};

TEST_F(LanguageOfTexts, ChangeInTemplatesAndLiveCopiesAndWhatIsCopiedLater) {
  std::vector<ContentError> errors;
  GameObject* label = world().content().LoadTemplate("templates/label.json", &errors);
  ASSERT_NE(label, nullptr) << (errors.empty() ? "" : errors.front().ToString());
  EXPECT_EQ(label->GetComponent<Text>()->text, "Play");
  // Made while English is chosen, so its text has to be changed in place later. The copy made
  // after the change shows instead that the template itself was changed.
  GameObject* live = world().Instantiate(*label);
  ASSERT_TRUE(UseLanguage(world(), "de_DE.UTF-8"));
  EXPECT_EQ(live->GetComponent<Text>()->text, "Spielen");
  EXPECT_EQ(world().Instantiate(*label)->GetComponent<Text>()->text, "Spielen");
  EXPECT_FALSE(UseLanguage(world(), "fr"));
  EXPECT_EQ(live->GetComponent<Text>()->text, "Spielen");
}

TEST_F(LanguageOfTexts, AKeyWithoutATextIsAContentError) {
  std::vector<ContentError> errors;
  world().content().LoadText("broken.json", R"({"objects": [{"id": 1, "name": "Label",
      "components": [{"type": "Text", "fields": {"key": "no.such.key"}}]}]})",
                             &errors);
  // The missing text is found while the content is read, before any copy is made, and it counts as
  // one error that names the key.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().message.find("no.such.key"), std::string::npos)
      << errors.front().ToString();
}

}  // namespace
}  // namespace heelwell::engine
