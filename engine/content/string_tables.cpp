/*
 * Loads one table of texts per language from JSON and finds texts by key, first in the current
 * language, then in the first one held. Load or Set fills the tables and makes the first language
 * current; Use then switches it through Match. Get and Format go through Find, and FillPlaces puts
 * the values into the numbered places. Load leaves out a bad entry or language and goes on with
 * the rest, while Inconsistencies compares the tables that are held.
 */
#include "engine/content/string_tables.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/content/content_file.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {

using nlohmann::json;

namespace {

// `name`: the file under the content's strings/ folder.
bool ReadJson(const std::filesystem::path& root, const std::string& name, json* out,
              std::string* error) {
  std::string text;
  if (!ReadContentFile(root, "strings/" + name, &text, error)) return false;
  // The nesting is checked before the parser sees the text. An empty result means no problem, so
  // the assignment also clears an older message.
  if (!(*error = JsonNestingProblem(text)).empty()) return false;
  try {
    *out = json::parse(text);
    return true;
  } catch (const json::exception& e) {
    *error = std::string("not valid JSON: ") + e.what();
    return false;
  }
}

// The numbered places a text holds, e.g. {0} and {1}.
std::set<std::string> Places(std::string_view text) {
  std::set<std::string> places;
  // The search resumes one character after the opening brace, not after the closing one, so
  // "{a{0}" still yields "0": the first try holds "a{0" and is passed over.
  for (size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    const size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    if (!inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      places.emplace(inside);
  }
  return places;
}

// The limit of eight letters also keeps out "languages", which has nine, so a table file can never
// be the list file languages.json. Letters alone keep dots and slashes out of the file name built
// from the code.
bool ValidCode(const std::string& code) {
  return !code.empty() && code.size() <= 8 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

void StringTables::Load(const std::filesystem::path& root, std::vector<ContentError>* errors) {
  // Cleared before the folder check, so a root without strings leaves no old texts behind.
  // reportedMissing_ is kept: a key logged once stays quiet after a reload.
  languages_.clear();
  tables_.clear();
  current_.clear();
  const std::filesystem::path folder = root / "strings";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  auto fail = [&](const std::string& file, const std::string& path, const std::string& message) {
    if (errors) errors->push_back({"strings/" + file, path, message});
  };
  json list;
  std::string error;
  if (!ReadJson(root, "languages.json", &list, &error)) return fail("languages.json", "/", error);
  if (!list.is_object() || !list.contains("languages") || !list["languages"].is_array())
    return fail("languages.json", "/",
                "expected {\"languages\": [{\"code\": ..., \"name\": ...}]}");
  for (size_t i = 0; i < list["languages"].size(); ++i) {
    const json& entry = list["languages"][i];
    const std::string path = "/languages/" + std::to_string(i);
    if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_string() ||
        !entry.contains("name") || !entry["name"].is_string()) {
      fail("languages.json", path, "expected {\"code\": \"en\", \"name\": \"English\"}");
      continue;
    }
    const std::string code = entry["code"].get<std::string>();
    // tables_ holds just the languages that loaded, so a repeated code is refused after a good
    // first entry but tried again after a failed one.
    if (!ValidCode(code) || tables_.count(code)) {
      fail("languages.json", path + "/code",
           "a language code is a few lower-case letters, listed once");
      continue;
    }
    json doc;
    if (!ReadJson(root, code + ".json", &doc, &error)) {
      fail(code + ".json", "/", error);
      continue;
    }
    if (!doc.is_object()) {
      fail(code + ".json", "/", "expected an object of texts by key");
      continue;
    }
    Table table;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (!it.value().is_string()) {
        fail(code + ".json", "/" + it.key(), "expected a text");
        continue;
      }
      table.emplace(it.key(), it.value().get<std::string>());
    }
    // Filled together and last, so after Load each language in languages_ has a table, if perhaps
    // an empty one; Inconsistencies relies on that.
    tables_.emplace(code, std::move(table));
    languages_.push_back({code, entry["name"].get<std::string>()});
  }
  // The first language that loaded, not the first listed: if en.json is bad and de.json is good,
  // "de" becomes the fallback.
  if (!languages_.empty()) current_ = languages_.front().code;
}

void StringTables::Set(std::vector<Language> languages,
                       const std::map<std::string, std::map<std::string, std::string>>& tables) {
  languages_ = std::move(languages);
  tables_.clear();
  for (const auto& [code, table] : tables) tables_.emplace(code, Table(table.begin(), table.end()));
  current_ = languages_.empty() ? std::string() : languages_.front().code;
}

std::string StringTables::Match(std::string_view code) const {
  // "de_AT.UTF-8" and "de-AT" name the German of Austria: the tables hold languages, not regions.
  std::string base(code.substr(0, code.find_first_of("_-.@")));
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tables_.count(base) ? base : std::string();
}

bool StringTables::Use(std::string_view code) {
  const std::string matched = Match(code);
  if (matched.empty()) return false;
  current_ = matched;
  return true;
}

const StringTables::Table* StringTables::TableOf(const std::string& code) const {
  auto it = tables_.find(code);
  return it == tables_.end() ? nullptr : &it->second;
}

// With no languages both entries point to current_, so front() is not called on an empty list. The
// result points into tables_ and is good until the next Load or Set.
const std::string* StringTables::Find(std::string_view key) const {
  for (const std::string* code :
       {&current_, languages_.empty() ? &current_ : &languages_.front().code}) {
    if (const Table* table = TableOf(*code)) {
      if (auto it = table->find(key); it != table->end()) return &it->second;
    }
  }
  return nullptr;
}

std::string StringTables::Get(std::string_view key) const {
  if (const std::string* text = Find(key)) return *text;
  if (std::find(reportedMissing_.begin(), reportedMissing_.end(), key) == reportedMissing_.end()) {
    reportedMissing_.emplace_back(key);
    Log::Warning(Str("no text for '", key, "' in the string tables"));
  }
  return std::string(key);
}

std::string StringTables::Format(std::string_view key,
                                 std::initializer_list<std::string> values) const {
  return FillPlaces(Get(key), values);
}

// Works in one direction: a key that a language lacks is no fault, since Find covers it with the
// fallback. Places are compared as sets, so "{1} of {0}" agrees with "{0} of {1}", but "{0}" alone
// does not.
std::vector<ContentError> StringTables::Inconsistencies() const {
  std::vector<ContentError> faults;
  if (languages_.empty()) return faults;
  const std::string& fallbackCode = languages_.front().code;
  const Table& fallback = *TableOf(fallbackCode);
  for (const Language& language : languages_) {
    if (language.code == fallbackCode) continue;
    for (const auto& [key, text] : *TableOf(language.code)) {
      auto it = fallback.find(key);
      const char* fault = it == fallback.end() ? "not a key of "
                          : Places(text) != Places(it->second)
                              ? "its places {0}... differ from those of "
                              : nullptr;
      if (fault)
        faults.push_back(
            {"strings/" + language.code + ".json", "/" + key, fault + fallbackCode + ".json"});
    }
  }
  return faults;
}

std::string FillPlaces(std::string_view text, std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      // One to three digits: for "{12}" close - i is 3 and n goes 1, then 12. The limit keeps n
      // from overflowing; "{1000}" is copied as written.
      if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {  // {0} .. {999}
        size_t n = 0;
        bool digits = true;
        for (size_t j = i + 1; j < close; ++j) {
          if (!std::isdigit(static_cast<unsigned char>(text[j])))
            digits = false;
          else
            n = n * 10 + static_cast<size_t>(text[j] - '0');
        }
        if (digits && n < values.size()) {
          // The value goes straight to out and is not scanned again, so a value that itself holds
          // "{1}" appears unchanged.
          out += *(values.begin() + n);
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace heelwell::engine
