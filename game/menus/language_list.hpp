#pragma once
// The settings panel's choice of language, in the order of the content's languages: following the
// system (the empty code), then each language, then the system again.
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/string_tables.hpp"

namespace heelwell::game {

using Language = engine::StringTables::Language;

// The choice after `current`; a code that is not listed counts as following the system.
std::string NextLanguage(const std::vector<Language>& languages, std::string_view current);

// The name of `code`, or `systemName` for the empty code and for a code that is not listed.
std::string LanguageName(const std::vector<Language>& languages, std::string_view code,
                         std::string_view systemName);

}  // namespace heelwell::game
