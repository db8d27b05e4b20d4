/*
 * Cuts large regions into power-of-two chunks and tracks them in a 64-bit map per region, with one
 * mutex over the whole list. Take claims the lowest free run of bits; Give works back from the
 * chunk's address to its region and clears them. Free chunks stay poisoned while their region is
 * held.
 */
#include "engine/core/chunk_memory.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/large_pages.hpp"
#include "engine/core/poison.hpp"

namespace heelwell::engine::chunk_memory {
namespace {

struct Region {
  char* base;
  uint64_t used;  // a set bit is a chunk handed out, in units of the smallest chunk
};

// The smallest chunk: a region's map has one bit for each.
constexpr size_t kUnitBytes = kRegionBytes / 64;

struct Regions {
  std::mutex mutex;
  std::vector<Region> list;  // by address
};

Regions& All() {
  // Never destroyed: a chunk may be given back as late as static destruction.
  static auto* const regions = new Regions;
  return *regions;
}

char* NewRegion() {
  // Aligned to its own size, which lets Give find the region's base by masking the low bits of a
  // chunk's address.
  void* memory = ::operator new (kRegionBytes, std::align_val_t{kRegionBytes});
  AdviseLargePages(memory, kRegionBytes);
  return static_cast<char*>(memory);
}

uint64_t MaskOf(size_t chunkBytes) {
  const size_t units = chunkBytes / kUnitBytes;
  // Four units give binary 1111. A whole region is a case of its own because shifting a 64-bit
  // value by 64 is undefined.
  return units >= 64 ? ~uint64_t{0} : (uint64_t{1} << units) - 1;
}

}  // namespace

void* Take(size_t chunkBytes) {
  assert(chunkBytes >= kUnitBytes && chunkBytes <= kRegionBytes &&
         (chunkBytes & (chunkBytes - 1)) == 0);
  const size_t units = chunkBytes / kUnitBytes;
  const uint64_t mask = MaskOf(chunkBytes);
  Regions& regions = All();
  const std::lock_guard<std::mutex> lock(regions.mutex);
  // Stepping by the chunk's own size keeps it aligned: a chunk of 4 units is tried at bits 0, 4, 8
  // and so on.
  for (Region& r : regions.list)
    for (size_t at = 0; at < 64; at += units)
      if ((r.used & (mask << at)) == 0) {
        r.used |= mask << at;
        Unpoison(r.base + at * kUnitBytes, chunkBytes);
        return r.base + at * kUnitBytes;
      }
  char* base = NewRegion();
  const auto place = std::lower_bound(regions.list.begin(), regions.list.end(), base,
                                      [](const Region& r, const char* b) { return r.base < b; });
  regions.list.insert(place, Region{base, mask});
  Poison(base + chunkBytes, kRegionBytes - chunkBytes);  // the chunks not handed out yet
  return base;
}

void Give(void* chunk, size_t chunkBytes) {
  if (!chunk) return;
  char* const p = static_cast<char*>(chunk);
  char* const base = p - (reinterpret_cast<uintptr_t>(p) & (kRegionBytes - 1));
  const size_t at = static_cast<size_t>(p - base) / kUnitBytes;
  Regions& regions = All();
  char* release = nullptr;
  {
    const std::lock_guard<std::mutex> lock(regions.mutex);
    auto& list = regions.list;
    const auto it = std::lower_bound(list.begin(), list.end(), base,
                                     [](const Region& r, const char* b) { return r.base < b; });
    assert(it != list.end() && it->base == base && "a chunk from elsewhere");
    if (it == list.end() || it->base != base) return;
    // chunkBytes must be the size given to Take: a larger one would free a neighbour's bits, a
    // smaller one would leave some set for good.
    it->used &= ~(MaskOf(chunkBytes) << at);
    Poison(p, chunkBytes);
    // The count includes this region, so more than one means another empty region is already held
    // and this one can go.
    if (it->used == 0 &&
        std::count_if(list.begin(), list.end(), [](const Region& r) { return r.used == 0; }) > 1) {
      release = it->base;
      list.erase(it);
    }
  }
  if (release) {
    Unpoison(release, kRegionBytes);  // the heap's own again
    ::operator delete (release, std::align_val_t{kRegionBytes});
  }
}

size_t RegionCount() {
  Regions& regions = All();
  const std::lock_guard<std::mutex> lock(regions.mutex);
  return regions.list.size();
}

}  // namespace heelwell::engine::chunk_memory
