#pragma once
// Memory for a world's objects and components.
//
// Blocks of one size (multiples of 16 up to 96 bytes, then multiples of 64 up to kLargestBlock, so
// that a larger object starts a line of memory) are carved from large chunks of their own, and a
// block is always taken at the lowest free address of the earliest chunk with room. So what a world
// makes in a row (a scene's objects, their sprites, their behaviours) lies in a row in memory, each
// size apart from the others, even after earlier objects were freed; a frame's passes over objects
// in creation order then read memory as a few streams instead of jumping between blocks all over
// the heap.
//
// Every engine Object (game objects and components) is allocated here by Object's own operator
// new: from the pool named by the innermost Scope (a world names its own while it makes objects),
// else from a process-wide pool. A block goes back to the pool it came from, which it finds from
// its chunk. Objects larger than kLargestBlock come from the general heap. Main thread only, as
// the handle table.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace heelwell::engine {

class ObjectPool {
 public:
  static constexpr size_t kChunkBytes = size_t{64} * 1024;
  static constexpr size_t kLargestBlock = 1024;
  static constexpr size_t kGrain = 16;

  ObjectPool();
  // Frees every chunk. A chunk with blocks still in use is left to them (and freed when its last
  // block is), so an object that outlives its pool by mistake does not write into freed memory.
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  void* Allocate(size_t bytes);
  // Gives a block back to the pool it came from; `bytes` as it was allocated.
  static void Free(void* block, size_t bytes);

  size_t liveBlocks() const { return live_; }
  size_t chunkCount() const;

  // The pool new objects come from: the innermost scope's, or the process-wide one.
  static ObjectPool& Current();

  // Names the pool that objects made while it lives come from.
  class Scope {
   public:
    explicit Scope(ObjectPool& pool);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ObjectPool* previous_;
  };

 private:
  struct Chunk;
  struct SizeClass {
    std::vector<Chunk*> chunks;  // in the order they were made; null where one was released
    size_t firstWithRoom = 0;    // no chunk before this one has a free block
    size_t emptyChunks = 0;      // chunks kept with no block in use
    size_t released = 0;         // null entries in `chunks`, closed up once they are half
  };
  static constexpr size_t kLine = 64;
  // Blocks up to this size are multiples of kGrain: none of them touches more lines than a block
  // of whole lines would (an 80- or 96-byte block touches two wherever it starts), and packed
  // together they take fewer lines than blocks rounded up to whole lines.
  static constexpr size_t kDense = 96;
  static constexpr size_t kDenseClasses = kDense / kGrain;
  static constexpr size_t kClasses = kDenseClasses + kLargestBlock / kLine - kDense / kLine;
  static size_t ClassOf(size_t bytes) {
    return bytes <= kDense ? (bytes == 0 ? 0 : (bytes - 1) / kGrain)
                           : kDenseClasses + (bytes - 1) / kLine - kDense / kLine;
  }
  static size_t BlockBytes(size_t sizeClass) {
    return sizeClass < kDenseClasses ? (sizeClass + 1) * kGrain
                                     : (sizeClass - kDenseClasses + kDense / kLine + 1) * kLine;
  }

  Chunk* NewChunk(size_t sizeClass);
  void Release(Chunk* chunk);
  void FreeIn(Chunk* chunk, void* block);

  SizeClass classes_[kClasses];
  size_t live_ = 0;
};

}  // namespace heelwell::engine
