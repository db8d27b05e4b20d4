#include "engine/render/world_items.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace heelwell::engine {

void ResetRenderItem(RenderItem& item) {
  std::string text = std::move(item.text);
  text.clear();
  item = RenderItem{};
  item.text = std::move(text);
}

namespace {

// Clears every field but the text, as a fresh item has them.
void ClearAllButText(RenderItem& item) {
  static_assert(sizeof(RenderItem) == 128, "a new field of RenderItem is cleared here too");
  static const RenderItem kFresh;
  item.kind = kFresh.kind;
  item.space = kFresh.space;
  item.sprite = kFresh.sprite;
  item.color = kFresh.color;
  item.center = kFresh.center;
  item.size = kFresh.size;
  item.rotation = kFresh.rotation;
  item.flipX = kFresh.flipX;
  item.flipY = kFresh.flipY;
  item.fillAmount = kFresh.fillAmount;
  item.fontSize = kFresh.fontSize;
  item.minFontSize = kFresh.minFontSize;
  item.align = kFresh.align;
  item.sortingOrder = kFresh.sortingOrder;
  item.depth = kFresh.depth;
  item.source = kFresh.source;
}

}  // namespace

void WorldItems::Begin(std::vector<RenderItem>& items, size_t base, Vec2 canvasSize) {
  items_ = &items;
  base_ = base;
  canvasSize_ = canvasSize;
  pending_ = false;
  keys_.clear();
  hasText_.clear();
  anyText_ = false;
  if (base != lastBase_) knownNoText_.clear();
}

RenderItem& WorldItems::Add() {
  Commit();
  auto& items = *items_;
  const size_t slot = keys_.size();
  // The places ahead are asked for early: with many orders and depths they lie far apart.
  constexpr size_t kAhead = 16;
  if (slot + kAhead < rankOf_.size())
    if (const size_t ahead = base_ + rankOf_[slot + kAhead]; ahead < items.size()) {
      const char* p = reinterpret_cast<const char*>(&items[ahead]);
      __builtin_prefetch(p, 1);
      __builtin_prefetch(p + sizeof(RenderItem) - 1, 1);
    }
  const size_t at = PlaceOf(slot), place = base_ + at;
  if (place >= items.size()) items.resize(place + 1);
  RenderItem& item = items[place];
  if (at < knownNoText_.size() && knownNoText_[at]) {
    ClearAllButText(item);
    knownNoText_[at] = 0;  // until the item is committed: a renderer may give it a text
  } else {
    ResetRenderItem(item);
  }
  pending_ = true;
  return item;
}

void WorldItems::Commit() {
  if (!pending_) return;
  pending_ = false;
  const size_t slot = keys_.size();
  RenderItem& item = (*items_)[base_ + PlaceOf(slot)];
  item.space = RenderSpace::World;
  if (item.color.a > 0) {
    keys_.push_back({PackKey(item.sortingOrder, item.depth), static_cast<uint32_t>(slot)});
    const bool text = !item.text.empty();
    hasText_.push_back(text ? 1 : 0);
    anyText_ = anyText_ || text;
  }
}

size_t WorldItems::Finish() {
  Commit();
  const size_t n = keys_.size();
  // Every place's key as last frame's: the order is last frame's, and the items already lie in it.
  bool sameKeys = n == lastKeys_.size();
  for (size_t slot = 0; sameKeys && slot < n; ++slot) sameKeys = keys_[slot].key == lastKeys_[slot];
  if (!sameKeys) {
    Sort();
    MoveIntoOrder();
    lastKeys_.resize(n);
    for (size_t slot = 0; slot < n; ++slot) lastKeys_[slot] = keys_[slot].key;
    lastOrder_.resize(n);
    rankOf_.resize(n);
    for (size_t r = 0; r < n; ++r) {
      lastOrder_[r] = sorted_[r].slot;
      rankOf_[sorted_[r].slot] = static_cast<uint32_t>(r);
    }
  }
  knownNoText_.resize(n);
  if (anyText_) {
    for (size_t r = 0; r < n; ++r) knownNoText_[r] = hasText_[lastOrder_[r]] ? 0 : 1;
  } else {
    std::fill(knownNoText_.begin(), knownNoText_.end(), uint8_t{1});
  }
  lastBase_ = base_;
  return n;
}

// Lower sorting order first; within one, the farther (larger z) first; then collection order.
// The order fills the high half (offset so that negative orders come first); the depth the low
// half, its bits turned so that a larger z gives a smaller number. Both zeros are one depth.
uint64_t WorldItems::PackKey(int order, float depth) {
  if (depth == 0) depth = 0;
  uint32_t bits;
  std::memcpy(&bits, &depth, sizeof bits);  // std::bit_cast, which not every library here has
  const uint32_t ascending = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  return (static_cast<uint64_t>(static_cast<uint32_t>(order) ^ 0x80000000u) << 32) | ~ascending;
}

void WorldItems::Sort() {
  const size_t n = keys_.size(), last = lastOrder_.size();
  sorted_.resize(n);
  if (n >= last) {
    // As the items lie: in last frame's order, then the ones it did not have.
    for (size_t r = 0; r < last; ++r) sorted_[r] = keys_[lastOrder_[r]];
    std::copy(keys_.begin() + static_cast<std::ptrdiff_t>(last), keys_.end(),
              sorted_.begin() + static_cast<std::ptrdiff_t>(last));
  } else {
    std::copy(keys_.begin(), keys_.end(), sorted_.begin());
  }
  // Insertion from there; a big change (a scene just loaded) would make that quadratic, so past
  // a budget of moves it sorts afresh.
  const size_t budget = 4 * n + 64;
  size_t moves = 0;
  for (size_t i = 1; i < n && moves <= budget; ++i) {
    const SortKey x = sorted_[i];
    size_t j = i;
    for (; j > 0 && x < sorted_[j - 1] && ++moves <= budget; --j) sorted_[j] = sorted_[j - 1];
    sorted_[j] = x;
  }
  if (moves > budget) std::sort(sorted_.begin(), sorted_.end());
}

void WorldItems::MoveIntoOrder() {
  const size_t n = keys_.size();
  from_.resize(n);
  bool inPlace = true;
  for (size_t r = 0; r < n; ++r) {
    from_[r] = static_cast<uint32_t>(PlaceOf(sorted_[r].slot));
    inPlace = inPlace && from_[r] == r;
  }
  if (inPlace) return;
  auto& items = *items_;
  if (n >= rankOf_.size()) {
    // The items lie at exactly the places 0..n-1: each cycle of the moves is followed once, one
    // item held aside.
    for (size_t r = 0; r < n; ++r) {
      if (from_[r] == r) continue;
      RenderItem held = std::move(items[base_ + r]);
      size_t to = r;
      while (from_[to] != r) {
        const size_t source = from_[to];
        items[base_ + to] = std::move(items[base_ + source]);
        from_[to] = static_cast<uint32_t>(to);
        to = source;
      }
      items[base_ + to] = std::move(held);
      from_[to] = static_cast<uint32_t>(to);
    }
    return;
  }
  // Fewer items than last frame: their places have gaps, so they go through a copy.
  scratch_.resize(n);
  for (size_t r = 0; r < n; ++r) scratch_[r] = std::move(items[base_ + from_[r]]);
  for (size_t r = 0; r < n; ++r) items[base_ + r] = std::move(scratch_[r]);
}

}  // namespace heelwell::engine
