#include "game/menus/language_list.hpp"

#include <algorithm>
#include <memory>

#include "engine/content/json_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {
namespace {

std::vector<Language>::const_iterator Find(const std::vector<Language>& languages,
                                           std::string_view code) {
  return std::find_if(languages.begin(), languages.end(),
                      [code](const Language& l) { return l.code == code; });
}

std::string Text(const engine::ContentNode& entry, const char* key) {
  const engine::ContentNode value = entry.Get(key);
  return value.IsString() ? value.AsString() : std::string();
}

}  // namespace

std::vector<Language> ReadLanguages(const std::filesystem::path& file,
                                    std::vector<std::string>* problems) {
  std::vector<Language> languages;
  std::string error;
  const std::unique_ptr<engine::JsonFile> json = engine::JsonFile::Read(file, &error);
  if (!json) {
    problems->push_back(error);
    return languages;
  }
  const engine::ContentNode list = json->Root().Get("languages");
  if (!list.IsArray()) {
    problems->push_back(file.string() + ": \"languages\" must be an array");
    return languages;
  }
  for (size_t i = 0; i < list.Size(); ++i) {
    Language language{Text(list.At(i), "code"), Text(list.At(i), "name")};
    const char* why = nullptr;
    if (language.code.empty() || language.name.empty())
      why = "needs a \"code\" and a \"name\" text";
    else if (Find(languages, language.code) != languages.end())
      why = "repeats a code listed before";
    if (why)
      problems->push_back(engine::Str(file.string(), ": language ", i, " ", why));
    else
      languages.push_back(std::move(language));
  }
  return languages;
}

std::string NextLanguage(const std::vector<Language>& languages, std::string_view current) {
  const auto at = Find(languages, current);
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
