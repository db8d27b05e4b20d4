/*
 * Writes go directly into a single map, so nothing is ever pending: the end of a frame has no work
 * to do and an explicit save only raises a counter.
 */
#pragma once
// Settings store kept in memory, for tests; counts saves so tests can see a forced save.
#include <map>
#include <variant>

#include "engine/store/settings_store.hpp"

namespace heelwell::engine {

class MemoryStore final : public SettingsStore {
 public:
  using SettingsStore::Value;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  std::vector<StoreEntry> Entries() const override;
  // Counts calls, not changes: a save with nothing newly written still adds one.
  void Save() override { ++saveCount_; }
  void CommitFrame() override {}

  int saveCount() const { return saveCount_; }
  // This is the live map, not a copy: later writes show through the reference, which must not
  // outlive the store.
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, Value, std::less<>> values_;
  int saveCount_ = 0;
};

}  // namespace heelwell::engine
