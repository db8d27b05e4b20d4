#include "engine/store/settings_store.hpp"

#include "engine/util/number_text.hpp"
#include <system_error>

namespace heelwell::engine {

StoreEntry StoreEntry::Int(std::string key, int32_t value) {
  return {std::move(key), Kind::Int, std::to_string(value)};
}

StoreEntry StoreEntry::Float(std::string key, float value) {
  // to_chars gives the shortest text that reads back to the same bits, in every locale.
  char text[32];
  const auto result = ToChars(text, text + sizeof text, value);
  return {std::move(key), Kind::Float, std::string(text, result.ptr)};
}

StoreEntry StoreEntry::Text(std::string key, std::string value) {
  return {std::move(key), Kind::Text, std::move(value)};
}

const char* StoreEntryKindName(StoreEntry::Kind kind) {
  switch (kind) {
    case StoreEntry::Kind::Int: return "int";
    case StoreEntry::Kind::Float: return "float";
    case StoreEntry::Kind::Text: return "text";
  }
  return "?";
}

namespace {
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  const auto result = FromChars(text.data(), end, out);
  return result.ec == std::errc() && result.ptr == end;
}
}  // namespace

bool RestoreEntry(SettingsStore& store, const StoreEntry& entry) {
  switch (entry.kind) {
    case StoreEntry::Kind::Int: {
      int32_t v = 0;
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
  return false;
}

}  // namespace heelwell::engine
