#pragma once
// The languages the player can choose from (strings/languages.json of the content):
//   {"languages": [{"code": "en", "name": "English"}, ...]}
// in the order the choice goes through them. The empty code is no language of the list: the game
// follows the system's language.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::game {

struct Language {
  std::string code;  // as stored under keys::kLanguage
  std::string name;  // the language's own name for itself, as the panel shows it
};

// The listed languages; entries without a code and a name, or with a code listed before, are
// left out with a line each in `problems`, and so is a file that cannot be read (empty list).
std::vector<Language> ReadLanguages(const std::filesystem::path& file,
                                    std::vector<std::string>* problems);

// The choice after `current`: following the system, then each listed language in turn, then the
// system again. A code that is not listed counts as following the system.
std::string NextLanguage(const std::vector<Language>& languages, std::string_view current);

// The name of `code`, or `systemName` for the empty code and for a code that is not listed.
std::string LanguageName(const std::vector<Language>& languages, std::string_view code,
                         std::string_view systemName);

}  // namespace heelwell::game
