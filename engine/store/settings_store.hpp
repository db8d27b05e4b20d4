#pragma once
// The persistent key-value settings store of integers, floats and texts.
//
// Contract: a missing key, or a key stored under another type, reads as the reader's default,
// except that an integer read from a text that is a whole decimal number (an integer key the file
// holds as text) reads as that number. A value that cannot be read as asked is logged once per key
// and left as it is until the game writes that key. Writes made during a frame are committed
// together when the world calls CommitFrame() at the end of that frame; Save() commits at once.
// Backends never throw and never report a failure to the game: outside-world problems are logged.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace heelwell::engine {

// One stored value as exact text: an integer in decimal, a float in the shortest form that reads
// back to the same bits, a text as it is. Lets a recorded session start from the player's
// progress and a digest compare two stores without caring which backend holds them.
struct StoreEntry {
  enum class Kind : uint8_t { Int, Float, Text };
  std::string key;
  Kind kind = Kind::Int;
  std::string value;

  static StoreEntry Int(std::string key, int32_t value);
  static StoreEntry Float(std::string key, float value);
  static StoreEntry Text(std::string key, std::string value);
  friend bool operator==(const StoreEntry&, const StoreEntry&) = default;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // Every value the game would read now, pending writes of this frame included, sorted by key.
  virtual std::vector<StoreEntry> Entries() const = 0;

  // Commits every pending write now.
  virtual void Save() = 0;
  // Called by the world at the end of each frame: commits that frame's writes, if any.
  virtual void CommitFrame() = 0;

 protected:
  using Value = std::variant<int32_t, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  // The reading rules of the contract above, for a backend that holds its values in `values`.
  int32_t ReadInt(const Values& values, std::string_view key, int32_t defaultValue) const;
  float ReadFloat(const Values& values, std::string_view key, float defaultValue) const;
  std::string ReadString(const Values& values, std::string_view key,
                         std::string_view defaultValue) const;
  // Entries() for a backend that holds its values in `values`.
  static std::vector<StoreEntry> EntriesOf(const Values& values);

 private:
  // Logs, once per key, that the value under `key` is not a `wanted`.
  void NoteUnreadable(std::string_view key, const Value& held, const char* wanted) const;
  mutable std::set<std::string, std::less<>> unreadableLogged_;
};

// A key made safe for one log line: bytes outside printable ASCII, quotes and '%' become %XX, and a
// long key is cut short. Keys may come from outside (a catalogue).
std::string StoreKeyForLog(std::string_view key);

// A whole decimal number with an optional sign and white space around it, within 32 bits.
std::optional<int32_t> ParseStoredInt(std::string_view text);

// Sets the entry's value in the store; false (and the store untouched) when the value text is not
// a value of its kind.
bool RestoreEntry(SettingsStore& store, const StoreEntry& entry);

}  // namespace heelwell::engine
