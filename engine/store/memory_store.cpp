/*
 * Serves every read and write straight from one ordered map, so a value set is seen by the next
 * read without any commit. The typed getters hand that map to the base class, whose readers decide
 * what a missing or mistyped key gives.
 */
#include "engine/store/memory_store.hpp"

namespace heelwell::engine {
int32_t MemoryStore::GetInt(std::string_view key, int32_t d) const {
  return ReadInt(values_, key, d);
}
float MemoryStore::GetFloat(std::string_view key, float d) const {
  return ReadFloat(values_, key, d);
}
std::string MemoryStore::GetString(std::string_view key, std::string_view d) const {
  return ReadString(values_, key, d);
}
void MemoryStore::SetInt(std::string_view key, int32_t v) {
  // Assignment replaces the type along with the value: a key that held a text holds only the
  // integer afterwards.
  values_[std::string(key)] = v;
}
void MemoryStore::SetFloat(std::string_view key, float v) {
  values_[std::string(key)] = v;
}
void MemoryStore::SetString(std::string_view key, std::string_view v) {
  values_[std::string(key)] = std::string(v);
}
bool MemoryStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}
void MemoryStore::DeleteKey(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

std::vector<StoreEntry> MemoryStore::Entries() const {
  return EntriesOf(values_);
}

}  // namespace heelwell::engine
