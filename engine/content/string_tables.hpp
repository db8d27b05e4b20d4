#pragma once
// The texts the player reads, by key, one table per language in the content's strings/ folder:
//   strings/languages.json  {"languages": [{"code": "en", "name": "English"}, ...]}
//   strings/<code>.json     {"menu.play": "Play", "notice.finish_level": "Finish level {0} first"}
// The first language listed is the fallback: a key that another table lacks reads as its text.
// Texts may hold numbered places {0}, {1}, filled by Format.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.hpp"  // ContentError (with the reflection it needs)

namespace heelwell::engine {

class StringTables {
 public:
  struct Language {
    std::string code;  // "en", "de", "es"
    std::string name;  // in its own language: "Deutsch"
  };

  // Reads every table under `root`/strings; what cannot be read is appended to `errors` (and
  // leaves that language out). Without a strings folder there are no tables and no error.
  void Load(const std::filesystem::path& root, std::vector<ContentError>* errors);
  // Tables given directly (tests): the first language is the fallback.
  void Set(std::vector<Language> languages,
           const std::map<std::string, std::map<std::string, std::string>>& tables);

  const std::vector<Language>& languages() const { return languages_; }
  bool empty() const { return languages_.empty(); }
  // The language of the texts now: the fallback until Use picks another.
  const std::string& language() const { return current_; }
  // The code of a language the tables hold for `code` ("de", "de-AT", "de_AT.UTF-8" all give "de"),
  // or empty.
  std::string Match(std::string_view code) const;
  // Makes the matched language current; false, and no change, when the tables hold none.
  bool Use(std::string_view code);

  // The text of `key` in the current language, else in the fallback; null when neither has it.
  const std::string* Find(std::string_view key) const;
  // Find, or the key itself when no table has it (so a missing text shows, and is logged once).
  std::string Get(std::string_view key) const;
  // Get with its places {0}, {1}, ... filled in order.
  std::string Format(std::string_view key, std::initializer_list<std::string> values) const;

  // Faults across the tables: keys of a language that the fallback lacks, and texts whose places
  // differ from the fallback's (file strings/<code>.json, path /<key>).
  std::vector<ContentError> Inconsistencies() const;

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  const Table* TableOf(const std::string& code) const;

  std::vector<Language> languages_;
  std::map<std::string, Table, std::less<>> tables_;
  std::string current_;
  mutable std::vector<std::string> reportedMissing_;
};

// Fills {0}, {1}, ... of `text` with `values`; places without a value stay as written.
std::string FillPlaces(std::string_view text, std::initializer_list<std::string> values);

}  // namespace heelwell::engine
