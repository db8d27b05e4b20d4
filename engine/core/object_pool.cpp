#include "engine/core/object_pool.hpp"

#include <algorithm>
#include <cassert>
#include <new>

#include "engine/core/chunk_memory.hpp"
#include "engine/core/poison.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

// Under AddressSanitizer a free block reads as freed memory (Poison), so a use after destruction
// is caught until the block is handed out again; so are reads past an object's own size.

constexpr size_t kMostBlocks = ObjectPool::kChunkBytes / ObjectPool::kGrain;
constexpr size_t kWords = kMostBlocks / 64;

thread_local ObjectPool* tCurrent = nullptr;

}  // namespace

// The head of every chunk; its blocks follow. A chunk is aligned to its size, so a block finds
// its chunk by clearing the low bits of its address.
struct ObjectPool::Chunk {
  ObjectPool* pool;  // null once the pool is gone while blocks were still in use
  uint32_t sizeClass;
  uint32_t blockBytes;
  uint32_t capacity;
  uint32_t live = 0;
  uint32_t index;              // in its size class's list
  uint32_t firstFreeWord = 0;  // no free block below this word of the map
  uint64_t freeBits[kWords];   // a set bit is a free block

  static constexpr size_t kHeaderBytes = (sizeof(uint64_t) * (kWords + 4) + 63) / 64 * 64;
  char* blocks() { return reinterpret_cast<char*>(this) + kHeaderBytes; }
  static Chunk* Of(void* block) {
    char* p = static_cast<char*>(block);
    return reinterpret_cast<Chunk*>(p - (reinterpret_cast<uintptr_t>(p) & (kChunkBytes - 1)));
  }
};

ObjectPool::ObjectPool() = default;

ObjectPool::~ObjectPool() {
  size_t kept = 0;
  for (SizeClass& sc : classes_)
    for (Chunk* chunk : sc.chunks) {
      if (!chunk) continue;
      if (chunk->live == 0) {
        chunk_memory::Give(chunk, kChunkBytes);
      } else {
        chunk->pool = nullptr;
        kept += chunk->live;
      }
    }
  if (kept > 0)
    Log::Error(
        Str("an object pool ended with ", kept, " objects still in use; their memory stays"));
}

size_t ObjectPool::chunkCount() const {
  size_t n = 0;
  for (const SizeClass& sc : classes_) n += sc.chunks.size() - sc.released;
  return n;
}

ObjectPool::Chunk* ObjectPool::NewChunk(size_t sizeClass) {
  static_assert(Chunk::kHeaderBytes >= sizeof(Chunk));
  static_assert((kChunkBytes & (kChunkBytes - 1)) == 0, "chunks are found by their alignment");
  void* memory = chunk_memory::Take(kChunkBytes);
  auto* chunk = new (memory) Chunk;
  chunk->pool = this;
  chunk->sizeClass = static_cast<uint32_t>(sizeClass);
  chunk->blockBytes = static_cast<uint32_t>(BlockBytes(sizeClass));
  chunk->capacity = static_cast<uint32_t>((kChunkBytes - Chunk::kHeaderBytes) / chunk->blockBytes);
  std::fill(std::begin(chunk->freeBits), std::end(chunk->freeBits), uint64_t{0});
  for (uint32_t b = 0; b < chunk->capacity; ++b) chunk->freeBits[b / 64] |= uint64_t{1} << (b % 64);
  SizeClass& sc = classes_[sizeClass];
  chunk->index = static_cast<uint32_t>(sc.chunks.size());
  sc.chunks.push_back(chunk);
  ++sc.emptyChunks;
  Poison(chunk->blocks(), kChunkBytes - Chunk::kHeaderBytes);
  return chunk;
}

void* ObjectPool::Allocate(size_t bytes) {
  if (bytes > kLargestBlock) return ::operator new(bytes);
  const size_t sizeClass = ClassOf(bytes);
  SizeClass& sc = classes_[sizeClass];
  Chunk* chunk = nullptr;
  for (; sc.firstWithRoom < sc.chunks.size(); ++sc.firstWithRoom) {
    Chunk* c = sc.chunks[sc.firstWithRoom];
    if (c && c->live < c->capacity) {
      chunk = c;
      break;
    }
  }
  if (!chunk) {
    chunk = NewChunk(sizeClass);
    sc.firstWithRoom = chunk->index;
  }
  if (chunk->live == 0) --sc.emptyChunks;
  uint32_t word = chunk->firstFreeWord;
  while (chunk->freeBits[word] == 0) ++word;
  const auto bit = static_cast<uint32_t>(__builtin_ctzll(chunk->freeBits[word]));
  chunk->freeBits[word] &= chunk->freeBits[word] - 1;
  chunk->firstFreeWord = word;
  ++chunk->live;
  ++live_;
  char* block = chunk->blocks() + size_t{word * 64 + bit} * chunk->blockBytes;
  Unpoison(block, bytes == 0 ? 1 : bytes);
  return block;
}

void ObjectPool::Free(void* block, size_t bytes) {
  if (!block) return;
  if (bytes > kLargestBlock) {
    ::operator delete(block);
    return;
  }
  Chunk* chunk = Chunk::Of(block);
  if (chunk->pool) {
    chunk->pool->FreeIn(chunk, block);
    return;
  }
  // Its pool has ended: the chunk goes with its last block.
  Poison(block, chunk->blockBytes);
  if (--chunk->live == 0) chunk_memory::Give(chunk, kChunkBytes);
}

void ObjectPool::FreeIn(Chunk* chunk, void* block) {
  const auto offset = static_cast<size_t>(static_cast<char*>(block) - chunk->blocks());
  assert(offset % chunk->blockBytes == 0);
  const auto index = static_cast<uint32_t>(offset / chunk->blockBytes);
  const uint32_t word = index / 64;
  assert((chunk->freeBits[word] & (uint64_t{1} << (index % 64))) == 0 && "freed twice");
  chunk->freeBits[word] |= uint64_t{1} << (index % 64);
  chunk->firstFreeWord = std::min(chunk->firstFreeWord, word);
  Poison(block, chunk->blockBytes);
  --live_;
  SizeClass& sc = classes_[chunk->sizeClass];
  sc.firstWithRoom = std::min<size_t>(sc.firstWithRoom, chunk->index);
  if (--chunk->live > 0) return;
  // One empty chunk per size is kept for what comes next; more go back to the heap.
  if (sc.emptyChunks == 0)
    ++sc.emptyChunks;
  else
    Release(chunk);
}

void ObjectPool::Release(Chunk* chunk) {
  // The place is left empty, and the list closed up only once half of it is empty: a scene torn
  // down frees its chunks one after another, and numbering the rest again each time would visit
  // every later chunk (their heads share a few lines of the cache) for each one freed.
  SizeClass& sc = classes_[chunk->sizeClass];
  sc.chunks[chunk->index] = nullptr;
  chunk_memory::Give(chunk, kChunkBytes);
  if (++sc.released * 2 <= sc.chunks.size()) return;
  std::erase(sc.chunks, nullptr);
  for (size_t i = 0; i < sc.chunks.size(); ++i) sc.chunks[i]->index = static_cast<uint32_t>(i);
  sc.released = 0;
  sc.firstWithRoom = 0;
}

ObjectPool& ObjectPool::Current() {
  if (tCurrent) return *tCurrent;
  // Never destroyed: objects made outside any world may be deleted as late as static
  // destruction.
  static auto* const processPool = new ObjectPool;
  return *processPool;
}

ObjectPool::Scope::Scope(ObjectPool& pool) : previous_(tCurrent) {
  tCurrent = &pool;
}

ObjectPool::Scope::~Scope() {
  tCurrent = previous_;
}

}  // namespace heelwell::engine
