#pragma once
// The persistent key-value settings store of integers, floats and texts.
//
// Contract: a missing key, or a key stored under another type, reads as the reader's default.
// Writes made during a frame are committed together when the world calls CommitFrame() at the end
// of that frame; Save() commits at once. Backends never throw and never report a failure to the
// game: outside-world problems are logged.
#include <cstdint>
#include <string>
#include <string_view>

namespace heelwell::engine {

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

  // Commits every pending write now.
  virtual void Save() = 0;
  // Called by the world at the end of each frame: commits that frame's writes, if any.
  virtual void CommitFrame() = 0;
};

}  // namespace heelwell::engine
