#include "engine/core/object_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

uintptr_t Address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

TEST(ObjectPoolTest, BlocksMadeInARowLieInARowEachSizeApart) {
  // Sizes up to 96 bytes round up to 16; larger ones to whole lines, and start a line of memory.
  struct Size {
    size_t bytes, apart;
  };
  const std::vector<Size> sizes = {{40, 48}, {72, 80}, {90, 96}, {97, 128}, {200, 256}};
  ObjectPool pool;
  std::vector<std::vector<void*>> made(sizes.size());
  for (int i = 0; i < 200; ++i)
    for (size_t s = 0; s < sizes.size(); ++s) made[s].push_back(pool.Allocate(sizes[s].bytes));
  // Within one chunk each size's blocks follow one another without gaps.
  auto sameChunk = [](const void* a, const void* b) {
    return Address(a) / ObjectPool::kChunkBytes == Address(b) / ObjectPool::kChunkBytes;
  };
  for (size_t s = 0; s < sizes.size(); ++s) {
    SCOPED_TRACE(sizes[s].bytes);
    const std::vector<void*>& blocks = made[s];
    for (size_t i = 1; i < blocks.size(); ++i) {
      if (sameChunk(blocks[i], blocks[i - 1])) {
        EXPECT_EQ(Address(blocks[i]) - Address(blocks[i - 1]), sizes[s].apart);
      }
      if (sizes[s].bytes > 96) {
        EXPECT_EQ(Address(blocks[i]) % 64, 0u);
      }
    }
    for (void* p : blocks) ObjectPool::Free(p, sizes[s].bytes);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(ObjectPoolTest, AFreedBlockIsReusedLowestAddressFirst) {
  ObjectPool pool;
  std::vector<void*> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(pool.Allocate(64));
  ObjectPool::Free(blocks[7], 64);
  ObjectPool::Free(blocks[2], 64);
  ObjectPool::Free(blocks[5], 64);
  // What is made next fills the gaps from the front, as if made in a row after the rest.
  EXPECT_EQ(pool.Allocate(64), blocks[2]);
  EXPECT_EQ(pool.Allocate(64), blocks[5]);
  EXPECT_EQ(pool.Allocate(64), blocks[7]);
  void* next = pool.Allocate(64);
  EXPECT_TRUE(std::find(blocks.begin(), blocks.end(), next) == blocks.end());
  EXPECT_EQ(pool.liveBlocks(), 11u);
  for (void* p : blocks) ObjectPool::Free(p, 64);
  ObjectPool::Free(next, 64);
}

TEST(ObjectPoolTest, ManyBlocksSpanChunksAndGiveThemBackWhenFreed) {
  ObjectPool pool;
  constexpr int kCount = 100000;
  std::vector<void*> blocks;
  blocks.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    void* p = pool.Allocate(112);
    std::memset(p, i & 0xff, 112);  // every byte of every block is ours to write
    blocks.push_back(p);
  }
  std::vector<void*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "no block twice";
  const size_t chunks = pool.chunkCount();
  EXPECT_GT(chunks, 100u);
  // Freed from every other one, then the rest: the chunks go back but one kept for what follows.
  for (size_t i = 0; i < blocks.size(); i += 2) ObjectPool::Free(blocks[i], 112);
  EXPECT_EQ(pool.chunkCount(), chunks);
  for (size_t i = 1; i < blocks.size(); i += 2) ObjectPool::Free(blocks[i], 112);
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(pool.chunkCount(), 1u);
}

// Chunks emptied anywhere in the list go back (one kept), and what is made next still comes from
// the earliest chunk with room, past the places of those that went, before and after the list
// closes up.
TEST(ObjectPoolTest, ChunksFreedAnywhereLeaveTheEarliestRoomFirst) {
  ObjectPool pool;
  constexpr size_t kBytes = 512;
  std::vector<std::vector<void*>> chunks;  // the blocks of each chunk, in the order made
  while (chunks.size() < 10 || chunks.back().size() < chunks.front().size()) {
    void* p = pool.Allocate(kBytes);
    if (chunks.empty() || Address(p) / ObjectPool::kChunkBytes !=
                              Address(chunks.back().front()) / ObjectPool::kChunkBytes)
      chunks.emplace_back();
    chunks.back().push_back(p);
  }
  ASSERT_EQ(pool.chunkCount(), 10u);
  const auto empty = [&](size_t chunk) {
    for (void* p : chunks[chunk]) ObjectPool::Free(p, kBytes);
  };
  empty(5);  // kept for what comes next
  for (size_t c : {0, 1, 2}) empty(c);
  EXPECT_EQ(pool.chunkCount(), 7u);
  ObjectPool::Free(chunks[9][3], kBytes);
  ObjectPool::Free(chunks[4][7], kBytes);
  EXPECT_EQ(pool.Allocate(kBytes), chunks[4][7]);
  EXPECT_EQ(pool.Allocate(kBytes), chunks[5][0]);
  ObjectPool::Free(chunks[5][0], kBytes);
  for (size_t c : {3, 4, 6}) empty(c);  // more than half of the list gone: it closes up
  EXPECT_EQ(pool.chunkCount(), 4u);
  EXPECT_EQ(pool.Allocate(kBytes), chunks[5][0]);
  ObjectPool::Free(chunks[5][0], kBytes);
  for (size_t c : {7, 8}) empty(c);
  EXPECT_EQ(pool.chunkCount(), 2u);
  for (size_t i = 0; i < chunks[9].size(); ++i)
    if (i != 3) ObjectPool::Free(chunks[9][i], kBytes);
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(pool.chunkCount(), 1u);
  EXPECT_EQ(pool.Allocate(kBytes), chunks[5][0]);
  ObjectPool::Free(chunks[5][0], kBytes);
}

TEST(ObjectPoolTest, ABlockGoesBackToItsOwnPoolWhicheverIsCurrent) {
  ObjectPool a, b;
  void* fromA;
  {
    const ObjectPool::Scope scope(a);
    fromA = ObjectPool::Current().Allocate(32);
  }
  {
    const ObjectPool::Scope scope(b);
    EXPECT_EQ(&ObjectPool::Current(), &b);
    ObjectPool::Free(fromA, 32);
  }
  EXPECT_EQ(a.liveBlocks(), 0u);
  EXPECT_EQ(b.liveBlocks(), 0u);
  EXPECT_NE(&ObjectPool::Current(), &a) << "a scope ends with its block";
}

TEST(ObjectPoolTest, SizesBeyondTheLargestBlockComeFromTheHeap) {
  ObjectPool pool;
  void* largest = pool.Allocate(ObjectPool::kLargestBlock);
  void* beyond = pool.Allocate(ObjectPool::kLargestBlock + 1);
  EXPECT_EQ(pool.liveBlocks(), 1u);
  std::memset(beyond, 0, ObjectPool::kLargestBlock + 1);
  ObjectPool::Free(beyond, ObjectPool::kLargestBlock + 1);
  ObjectPool::Free(largest, ObjectPool::kLargestBlock);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(ObjectPoolTest, ABlockThatOutlivesItsPoolIsStillFreedSafely) {
  void* survivor;
  {
    ObjectPool pool;
    survivor = pool.Allocate(48);
    std::memset(survivor, 1, 48);
  }  // logged as an error: the block's chunk stays until the block is freed
  std::memset(survivor, 2, 48);
  ObjectPool::Free(survivor, 48);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a freed block reads as freed memory until it is handed out again, and
// the bytes after an object's own size as never its own.
TEST(ObjectPoolDeathTest, AFreedBlockAndTheBytesPastAnObjectCannotBeRead) {
  ObjectPool pool;
  auto* freed = static_cast<volatile char*>(pool.Allocate(40));
  ObjectPool::Free(const_cast<char*>(freed), 40);
  EXPECT_DEATH((void)freed[0], "use-after-poison");
  auto* live = static_cast<volatile char*>(pool.Allocate(40));
  EXPECT_DEATH((void)live[40], "use-after-poison");
  ObjectPool::Free(const_cast<char*>(live), 40);
}
#endif

// ---- a world's objects -------------------------------------------------------------------------

class Counter : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

// Destroys its object in its first Update, after which a replacement of the same kinds is made
// (so it takes the very blocks just freed at the end of the frame).
class SelfDestroyer : public Component {
 public:
  void Update() override { world().Destroy(&gameObject()); }
};

class PooledWorldTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  SpriteRenderer* MakeSprite(const std::string& name) {
    GameObject* go = world().CreateGameObject(name);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprite_;
    return r;
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> names;
    for (const RenderItem& item : renderList().items)
      if (item.space == RenderSpace::World) names.push_back(item.source->name());
    return names;
  }
  const Sprite* sprite_ =
      world().assets().Add(std::make_unique<Sprite>("dot", "dot.svg", Vec2{64, 64}));
};

TEST_F(PooledWorldTest, ObjectsAndComponentsComeFromTheirWorldsPool) {
  const size_t before = world().objectPool().liveBlocks();
  GameObject* go = world().CreateGameObject("Pooled");
  go->AddComponent<Counter>();
  EXPECT_EQ(world().objectPool().liveBlocks(), before + 2);
  EXPECT_NE(go->GetComponent<Counter>(), nullptr);
  world().Destroy(go);
  Step();
  EXPECT_EQ(world().objectPool().liveBlocks(), before);
}

// A drawer destroyed during a frame is dropped from the list, also when a new one takes its very
// memory in the same frame; a renderer destroyed alone goes too, and its object stays.
TEST_F(PooledWorldTest, DestroyedRenderersAreNotDrawnWhenTheirMemoryIsReused) {
  MakeSprite("Stays");
  SpriteRenderer* doomed = MakeSprite("Doomed");
  doomed->gameObject().AddComponent<SelfDestroyer>();
  Step();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Stays"}));

  // Destroyed at once and made again before the frame draws.
  SpriteRenderer* replaced = MakeSprite("Replaced");
  Step();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Stays", "Replaced"}));
  const void* freed = replaced;
  world().DestroyNow(&replaced->gameObject());
  SpriteRenderer* next = MakeSprite("Next");
  EXPECT_EQ(static_cast<const void*>(next), freed) << "the freed block is taken again";
  Step();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Stays", "Next"}));

  world().Destroy(next);
  Step();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Stays"}));
  EXPECT_NE(world().FindByName("Next"), nullptr);
}

TEST_F(PooledWorldTest, ManyObjectsMadeAndDestroyedFrameAfterFrame) {
  std::vector<GameObject*> live;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 2000; ++i) {
      SpriteRenderer* r = MakeSprite("S");
      r->gameObject().AddComponent<Counter>();
      live.push_back(&r->gameObject());
    }
    // Half of them go, every other one, so the next round fills the gaps.
    for (size_t i = 0; i < live.size(); i += 2) world().Destroy(live[i]);
    Step();
    std::vector<GameObject*> kept;
    for (size_t i = 1; i < live.size(); i += 2) kept.push_back(live[i]);
    live = kept;
    EXPECT_EQ(Drawn().size(), live.size());
    for (GameObject* go : live) ASSERT_EQ(go->GetComponent<Counter>()->updates > 0, true);
  }
}

}  // namespace
}  // namespace heelwell::engine
