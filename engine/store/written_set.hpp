#pragma once
// The settings store's record of which of its cached entries a frame has written: a set of
// addresses in an open-addressing table that keeps its room from frame to frame, so marking a
// write costs one probe of memory at hand and no allocation, and emptying it costs what was put
// in.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace heelwell::engine {

class WrittenSet {
 public:
  // True when `entry` was not in the set yet.
  bool Insert(const void* entry);
  void Clear();

 private:
  size_t HomeOf(const void* entry) const;
  void Grow();

  std::vector<const void*> slots_;  // power-of-two size, at most half in use
  std::vector<uint32_t> used_;      // the slots in use
};

}  // namespace heelwell::engine
