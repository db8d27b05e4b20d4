/*
 * Keeps the process-wide slot table behind handles and routes Object's new and delete to the
 * object pools. Allocate fills a slot and returns its index and generation, Release empties the
 * slot and raises the generation, and Resolve gives the object only while both numbers still
 * match. For example, once the object of handle {5, 1} is released, slot 5 is at generation 2, so
 * {5, 1} resolves to null even after the slot is reused.
 */
#include "engine/core/handle.hpp"

#include <cassert>
#include <vector>

#include "engine/core/object_pool.hpp"

namespace heelwell::engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used: index 0 means empty
  std::vector<uint32_t> freeList;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

HandleId HandleTable::Allocate(Object* object) {
  Table& t = TheTable();
  uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  // Indexed afresh here, since push_back may have moved the slots.
  t.slots[index].object = object;
  return {index, t.slots[index].generation};
}

void HandleTable::Release(HandleId id) {
  Table& t = TheTable();
  assert(id.index < t.slots.size());
  Slot& slot = t.slots[id.index];
  assert(slot.generation == id.generation);
  slot.object = nullptr;
  if (++slot.generation == 0) slot.generation = 1;  // zero stays reserved for "empty"
  t.freeList.push_back(id.index);
}

Object* HandleTable::Resolve(HandleId id) {
  const Table& t = TheTable();
  // Generation 0 is refused before any slot is looked at, so an empty handle resolves to null.
  if (id.generation == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

void* Object::operator new(std::size_t bytes) {
  return ObjectPool::Current().Allocate(bytes);
}

// Object's destructor is virtual, so bytes is the full derived size even when deleting through a
// base pointer; Free needs it to tell pooled blocks from heap ones.
void Object::operator delete(void* block, std::size_t bytes) {
  ObjectPool::Free(block, bytes);
}

// Over-aligned objects (none of the engine's) come from the general heap.
void* Object::operator new(std::size_t bytes, std::align_val_t align) {
  return ::operator new(bytes, align);
}

void Object::operator delete(void* block, std::size_t /*bytes*/, std::align_val_t align) {
  ::operator delete(block, align);
}

}  // namespace heelwell::engine
