/*
 * Holds the reading rules that backends share and the conversion between typed values and their
 * exact text. A backend passes its own map to the readers, which return the held value or the
 * caller's default and report a mismatch through one log helper. In the other direction a map is
 * listed as text entries, and each entry can be parsed and written back into a store through its
 * typed setters.
 */
#include "engine/store/settings_store.hpp"

#include <charconv>
#include <limits>
#include <system_error>

#include "engine/util/log.hpp"
#include "engine/util/number_text.hpp"

namespace heelwell::engine {

StoreEntry StoreEntry::Int(std::string key, int32_t value) {
  return {std::move(key), Kind::Int, std::to_string(value)};
}

StoreEntry StoreEntry::Float(std::string key, float value) {
  // to_chars gives the shortest text that reads back to the same bits, in every locale.
  char text[32];
  const auto result = ToChars(text, text + sizeof text, value);
  // The text is taken up to result.ptr, since to_chars writes no terminator.
  return {std::move(key), Kind::Float, std::string(text, result.ptr)};
}

StoreEntry StoreEntry::Text(std::string key, std::string value) {
  return {std::move(key), Kind::Text, std::move(value)};
}

namespace {
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  const auto result = FromChars(text.data(), end, out);
  // Both tests are needed: "12x" gives the number 12 without an error, but parsing stops before
  // the end, so it is refused.
  return result.ec == std::errc() && result.ptr == end;
}
}  // namespace

std::optional<int32_t> ParseStoredInt(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // std::from_chars accepts a leading minus but no plus, so a plus is taken off here. That alone
  // would let "+-5" read as -5, hence the extra test for a minus after it.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  // Parsing in 64 bits leaves the 32-bit limit to this test: 3000000000 parses and is refused
  // here, while a number too large for 64 bits has already failed above.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string StoreKeyForLog(std::string_view key) {
  constexpr size_t kMost = 80;
  std::string shown;
  // The limit counts bytes of the key before escaping, so 80 escaped bytes show as 240 characters.
  for (char c : key.substr(0, kMost)) {
    // A plain char can be negative, which would spoil both the comparisons and the table index. As
    // an unsigned byte, 0xC3 splits into 12 and 3 and shows as %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '%') {
      shown += '%';
      shown += "0123456789ABCDEF"[byte >> 4];
      shown += "0123456789ABCDEF"[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (key.size() > kMost) shown += "...";
  return shown;
}

namespace {
const char* KindOf(const std::variant<int32_t, float, std::string>& value) {
  // The index follows the order of the variant's alternatives, so reordering them would make the
  // names wrong.
  return value.index() == 0 ? "an int" : value.index() == 1 ? "a float" : "a text";
}
}  // namespace

void SettingsStore::NoteUnreadable(std::string_view key, const Value& held,
                                   const char* wanted) const {
  // A key stays in this set as long as the store lives, so a later mismatch under the same key is
  // silent even if it is of another kind.
  if (unreadableLogged_.count(key) > 0) return;
  unreadableLogged_.emplace(key);
  Log::Warning(Str("Settings store: \"", StoreKeyForLog(key), "\" holds ", KindOf(held), ", not ",
                   wanted, "; it reads as the default and is kept until the game writes it"));
}

int32_t SettingsStore::ReadInt(const Values& values, std::string_view key,
                               int32_t defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
  // The text " 42 " reads as 42 without a warning, and the map keeps the text. "4.5" does not
  // parse and falls through to the warning, as does a held float.
  if (const auto* text = std::get_if<std::string>(&it->second)) {
    if (std::optional<int32_t> number = ParseStoredInt(*text)) return *number;
  }
  NoteUnreadable(key, it->second, "an int");
  return defaultValue;
}

float SettingsStore::ReadFloat(const Values& values, std::string_view key,
                               float defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) return defaultValue;
  // Types are not converted here: a held integer 3 reads as the default, not as 3.0.
  if (const auto* v = std::get_if<float>(&it->second)) return *v;
  NoteUnreadable(key, it->second, "a float");
  return defaultValue;
}

std::vector<StoreEntry> SettingsStore::EntriesOf(const Values& values) {
  std::vector<StoreEntry> out;
  out.reserve(values.size());
  // The map iterates in key order, which gives the sorted list that Entries() promises.
  for (const auto& [key, value] : values) {
    if (const auto* i = std::get_if<int32_t>(&value))
      out.push_back(StoreEntry::Int(key, *i));
    else if (const auto* f = std::get_if<float>(&value))
      out.push_back(StoreEntry::Float(key, *f));
    else
      out.push_back(StoreEntry::Text(key, std::get<std::string>(value)));
  }
  return out;
}

std::string SettingsStore::ReadString(const Values& values, std::string_view key,
                                      std::string_view defaultValue) const {
  const auto it = values.find(key);
  if (it == values.end()) return std::string(defaultValue);
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  NoteUnreadable(key, it->second, "a text");
  return std::string(defaultValue);
}

bool RestoreEntry(SettingsStore& store, const StoreEntry& entry) {
  switch (entry.kind) {
    case StoreEntry::Kind::Int: {
      int32_t v = 0;
      // Parsing comes before the setter, so a refused text leaves the store as it was.
      if (!ParseWhole(entry.value, v)) return false;
      store.SetInt(entry.key, v);
      return true;
    }
    case StoreEntry::Kind::Float: {
      float v = 0;
      if (!ParseWhole(entry.value, v)) return false;
      store.SetFloat(entry.key, v);
      return true;
    }
    case StoreEntry::Kind::Text:
      store.SetString(entry.key, entry.value);
      return true;
  }
  // Reached only when kind holds a number outside its enumerators.
  return false;
}

}  // namespace heelwell::engine
