#pragma once
// Where object pools get their chunks: pieces of ObjectPool::kChunkBytes cut from regions of
// kRegionBytes, aligned to their size, which the system is asked to back with large pages where
// it has them (see large_pages.hpp), for frames that walk many objects.
//
// A region goes back to the heap when its last chunk does (one empty region is kept for what
// comes next). Safe from any thread.
#include <cstddef>

#include "engine/core/large_pages.hpp"

namespace heelwell::engine::chunk_memory {

inline constexpr size_t kRegionBytes = kLargePageBytes;

// A chunk of `chunkBytes` (a power of two dividing kRegionBytes), aligned to its size; the lowest
// free one of the earliest region with room, so chunks made in a row lie in a row.
void* Take(size_t chunkBytes);
// Gives back a chunk from Take with the same size.
void Give(void* chunk, size_t chunkBytes);

// Regions held now, for tests.
size_t RegionCount();

}  // namespace heelwell::engine::chunk_memory
