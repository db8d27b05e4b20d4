/*
 * Probes linearly from a hashed address and lists the filled slots, so Clear and Grow find the
 * entries without scanning the table.
 */
#include "engine/store/written_set.hpp"

#include <algorithm>

namespace heelwell::engine {

size_t WrittenSet::HomeOf(const void* entry) const {
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(entry));
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
}

bool WrittenSet::Insert(const void* entry) {
  // Must come before the probe, which needs a null slot to end on: an empty table gets 64 slots,
  // and with 32 held the next call makes it 128.
  if ((used_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = HomeOf(entry);
  for (; slots_[i]; i = (i + 1) & mask)
    if (slots_[i] == entry) return false;
  slots_[i] = entry;
  used_.push_back(static_cast<uint32_t>(i));
  return true;
}

void WrittenSet::Clear() {
  for (uint32_t i : used_) slots_[i] = nullptr;
  used_.clear();
}

void WrittenSet::Grow() {
  std::vector<const void*> entries;
  entries.reserve(used_.size());
  for (uint32_t i : used_) entries.push_back(slots_[i]);
  slots_.assign(std::max<size_t>(64, slots_.size() * 2), nullptr);
  used_.clear();
  // An entry's home depends on the table size, so each is placed anew.
  for (const void* entry : entries) Insert(entry);
}

}  // namespace heelwell::engine
