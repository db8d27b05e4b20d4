#pragma once
// The world's part of a frame's render list, built in place.
//
// Renderers add their items in the order they are visited (creation order), and the items end in
// drawing order: sorting order, then depth (larger z farther back, first), then the order they
// were added. A renderer fills an item of the collector's own, which is then written where last
// frame's order puts the item of its place in the collection, so a frame in which no item changed
// its place in the order moves nothing afterwards, and one in which a few did moves only those.
// Only what changed is written there: an item just as last frame's leaves its memory untouched,
// and a picture whose place held a picture last frame writes its head's line and no more. A list
// too large for the caches has its heads written straight to memory instead, unread. A frame whose
// items all keep last frame's sorting orders and depths is not sorted at all; otherwise the order
// is put right by insertion from last frame's, so a scene whose order barely changes sorts in
// linear time too.
#include <cstdint>
#include <vector>

#include "engine/render/render_list.hpp"

namespace heelwell::engine {

// Clears an item for reuse, keeping its text storage.
void ResetRenderItem(RenderItem& item);

class WorldItems final : public RenderItemSink {
 public:
  // Starts a frame's world items at items[base] (what lies from there on is overwritten).
  void Begin(std::vector<RenderItem>& items, size_t base, Vec2 canvasSize);
  // A cleared item to fill; it is put in the list at the next Add or at Finish.
  RenderItem& Add() override;
  Vec2 canvasSize() const override { return canvasSize_; }
  // Puts the frame's items in drawing order at items[base] onwards and returns how many there
  // are; the fully transparent ones are left out. Items after them are left as they happen to be.
  size_t Finish();

 private:
  // Drawing order of an item: sorting order and depth packed into one number that compares as
  // they do, then the item's place in this frame's collection.
  struct SortKey {
    uint64_t key;
    uint32_t slot;
    friend bool operator<(const SortKey& a, const SortKey& b) {
      return a.key != b.key ? a.key < b.key : a.slot < b.slot;
    }
  };
  static uint64_t PackKey(int order, float depth);
  // Where the item of collection place `slot` is written: its place in last frame's order while
  // there is one, else after every such place.
  size_t PlaceOf(size_t slot) const { return slot < rankOf_.size() ? rankOf_[slot] : slot; }
  // Writes the item last added into the list when it shows (its place is then taken), else
  // leaves its place to the next one.
  void Commit();
  void Sort();
  void MoveIntoOrder();

  std::vector<RenderItem>* items_ = nullptr;
  size_t base_ = 0;
  Vec2 canvasSize_{};
  bool pending_ = false;             // an item was added and not yet committed
  std::vector<SortKey> keys_;        // this frame's shown items, in collection order
  std::vector<SortKey> sorted_;      // the same in drawing order
  std::vector<uint32_t> lastOrder_;  // last frame's drawing order, as collection places
  std::vector<uint32_t> rankOf_;     // last frame's drawing place of each collection place
  std::vector<uint32_t> from_;       // where each drawing place's item lies before it is moved
  std::vector<RenderItem> scratch_;
  RenderItem filling_;  // the item a renderer fills
  // Whether the item of each collection place has a plain tail (RenderItem::HasPlainTail), and
  // whether the item at each drawing place after last frame had one: a plain tail over a plain
  // one is not written, so a picture costs the list one line of memory.
  std::vector<uint8_t> plainTail_, knownPlainTail_;
  size_t lastBase_ = 0;
  std::vector<uint64_t> lastKeys_;  // last frame's key of each collection place
};

}  // namespace heelwell::engine
