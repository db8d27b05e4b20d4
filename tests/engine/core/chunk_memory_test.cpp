#include "engine/core/chunk_memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/object_pool.hpp"

namespace heelwell::engine {
namespace {

uintptr_t Address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// Chunks of two sizes taken over more than one region: each aligned to its size, none
// overlapping another, each one's memory its own; a chunk given back is handed out again before
// any above it;
// and once all are back, the regions go back to the heap but for one kept for what comes next.
TEST(ChunkMemoryTest, ChunksAreAlignedApartReusedAndTheirRegionsGiveBack) {
  const size_t regionsBefore = chunk_memory::RegionCount();
  struct Taken {
    void* chunk;
    size_t bytes;
  };
  std::vector<Taken> taken;
  constexpr size_t kSmall = ObjectPool::kChunkBytes, kLarge = 4 * ObjectPool::kChunkBytes;
  for (int i = 0; i < 150; ++i) {
    const size_t bytes = i % 5 == 4 ? kLarge : kSmall;
    void* chunk = chunk_memory::Take(bytes);
    ASSERT_EQ(Address(chunk) % bytes, 0u);
    std::memset(chunk, i, bytes);  // all of it is there to write
    taken.push_back({chunk, bytes});
  }
  EXPECT_GT(chunk_memory::RegionCount(), regionsBefore);
  std::vector<Taken> byAddress = taken;
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Taken& a, const Taken& b) { return Address(a.chunk) < Address(b.chunk); });
  for (size_t i = 1; i < byAddress.size(); ++i)
    EXPECT_GE(Address(byAddress[i].chunk),
              Address(byAddress[i - 1].chunk) + byAddress[i - 1].bytes);
  for (size_t i = 0; i < taken.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(taken[i].chunk);
    ASSERT_EQ(bytes[0], static_cast<unsigned char>(i));
    ASSERT_EQ(bytes[taken[i].bytes - 1], static_cast<unsigned char>(i));
  }

  // Handed out lowest first: the chunk given back, or a gap below it that a large chunk's
  // alignment left.
  chunk_memory::Give(taken[10].chunk, kSmall);
  void* again = chunk_memory::Take(kSmall);
  EXPECT_LE(Address(again), Address(taken[10].chunk));
  taken[10].chunk = again;

  for (const Taken& t : taken) chunk_memory::Give(t.chunk, t.bytes);
  EXPECT_LE(chunk_memory::RegionCount(), regionsBefore + 1);
}

}  // namespace
}  // namespace heelwell::engine
