/*
 * Steps through and names the languages of a list, with the empty code standing for the system.
 * Both functions rest on Find, which treats a code that is not listed like the empty one, so a
 * stale code needs no case of its own.
 */
#include "game/menus/language_list.hpp"

#include <algorithm>

namespace heelwell::game {
namespace {

std::vector<Language>::const_iterator Find(const std::vector<Language>& languages,
                                           std::string_view code) {
  return std::find_if(languages.begin(), languages.end(),
                      [code](const Language& l) { return l.code == code; });
}

}  // namespace

std::string NextLanguage(const std::vector<Language>& languages, std::string_view current) {
  const auto at = Find(languages, current);
  // With en and de listed, an empty code gives en, en gives de, and de gives the empty code again.
  if (at == languages.end()) return languages.empty() ? std::string() : languages.front().code;
  const auto next = std::next(at);
  return next == languages.end() ? std::string() : next->code;
}

std::string LanguageName(const std::vector<Language>& languages, std::string_view code,
                         std::string_view systemName) {
  const auto at = Find(languages, code);
  return at == languages.end() ? std::string(systemName) : at->name;
}

}  // namespace heelwell::game
