#include "engine/render/world_items.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/core/large_pages.hpp"

namespace heelwell::engine {

void ResetRenderItem(RenderItem& item) {
  std::string text = std::move(item.text);
  text.clear();
  item = RenderItem{};
  item.text = std::move(text);
}

namespace {

// Room for `count` items, growing as a vector does; the memory of a list larger than a few large
// pages is asked to be backed by them before the items are moved in.
void Reserve(std::vector<RenderItem>& items, size_t count) {
  if (count <= items.capacity()) return;
  const size_t capacity = std::max(count, 2 * items.capacity());
  if (capacity * sizeof(RenderItem) < 4 * kLargePageBytes) {
    items.reserve(capacity);
    return;
  }
  std::vector<RenderItem> larger;
  larger.reserve(capacity);
  AdviseLargePages(larger.data(), capacity * sizeof(RenderItem));
  std::move(items.begin(), items.end(), std::back_inserter(larger));
  items.swap(larger);
}

}  // namespace

void WorldItems::Begin(std::vector<RenderItem>& items, size_t base, Vec2 canvasSize) {
  items_ = &items;
  base_ = base;
  canvasSize_ = canvasSize;
  pending_ = false;
  keys_.clear();
  plainTail_.clear();
  if (base != lastBase_) knownPlainTail_.clear();
}

RenderItem& WorldItems::Add() {
  Commit();
  // The places ahead are asked for early: with many orders and depths they lie far apart.
  constexpr size_t kAhead = 16;
  const size_t slot = keys_.size();
  if (slot + kAhead < rankOf_.size())
    if (const size_t ahead = base_ + rankOf_[slot + kAhead]; ahead < items_->size())
      __builtin_prefetch(&(*items_)[ahead], 1);
  if (filling_.HasPlainTail())
    filling_.head() = RenderItemHead{};
  else
    ResetRenderItem(filling_);
  pending_ = true;
  return filling_;
}

void WorldItems::Commit() {
  if (!pending_) return;
  pending_ = false;
  if (!(filling_.color.a > 0)) return;
  filling_.space = RenderSpace::World;
  const size_t slot = keys_.size(), at = PlaceOf(slot), place = base_ + at;
  auto& items = *items_;
  if (place >= items.size()) {
    Reserve(items, place + 1);
    items.resize(place + 1);
  }
  RenderItem& item = items[place];
  // The bits, on purpose: a head that reads the same is left as it is, and -0 is not 0.
  static_assert(std::is_trivially_copyable_v<RenderItemHead> &&
                    sizeof(RenderItemHead) == 2 * sizeof(void*) + 48 &&
                    sizeof(RenderItemHead) <= 64,
                "the head fits one line, with no padding to compare");
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  const bool same = std::memcmp(&item.head(), &filling_.head(), sizeof(RenderItemHead)) == 0;
  if (!same) item.head() = filling_.head();
  const bool plain = filling_.HasPlainTail();
  if (!plain || at >= knownPlainTail_.size() || !knownPlainTail_[at]) {
    item.fillAmount = filling_.fillAmount;
    if (item.text != filling_.text) item.text.assign(filling_.text);
    item.fontSize = filling_.fontSize;
    item.minFontSize = filling_.minFontSize;
    item.align = filling_.align;
  }
  keys_.push_back({PackKey(filling_.sortingOrder, filling_.depth), static_cast<uint32_t>(slot)});
  plainTail_.push_back(plain ? 1 : 0);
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
  knownPlainTail_.resize(n);
  for (size_t r = 0; r < n; ++r) knownPlainTail_[r] = plainTail_[lastOrder_[r]];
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
