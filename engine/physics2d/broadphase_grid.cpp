#include "engine/physics2d/broadphase_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <utility>

namespace heelwell::engine {

namespace {

// The first level to try for a body: cells about as large as its larger extent, and coarse
// enough that its cell index stays in range.
int FirstLevelOf(double minX, double minY, double maxX, double maxY, int minLevel) {
  int level = minLevel;
  const double extent = std::max(maxX - minX, maxY - minY);
  int e = 0;
  if (extent > 0) {
    std::frexp(extent, &e);  // 2^(e-1) <= extent < 2^e
    level = std::max(level, e - 1);
  }
  const double far = std::max({std::fabs(minX), std::fabs(minY), std::fabs(maxX), std::fabs(maxY)});
  if (far > 0) {
    std::frexp(far, &e);  // far < 2^e, so far / 2^(e - 26) < 2^26
    level = std::max(level, e - 26);
  }
  return level;
}

}  // namespace

uint64_t BroadphaseGrid::KeyOf(int level, int64_t cx, int64_t cy) {
  // 8 bits of level, 28 of each cell index (offset to be positive); never all ones.
  return (static_cast<uint64_t>(level - kMinLevel) << 56) |
         (static_cast<uint64_t>(cx + (kCellRange << 1)) << 28) |
         static_cast<uint64_t>(cy + (kCellRange << 1));
}

std::pair<int64_t, int64_t> BroadphaseGrid::CellOf(uint64_t key) {
  constexpr uint64_t kIndexMask = (uint64_t{1} << 28) - 1;
  return {static_cast<int64_t>((key >> 28) & kIndexMask) - (kCellRange << 1),
          static_cast<int64_t>(key & kIndexMask) - (kCellRange << 1)};
}

double BroadphaseGrid::CellSide(int level) {
  return std::ldexp(1.0, level);
}

BroadphaseGrid::Span BroadphaseGrid::CellsTouching(const Rect& bounds, int level) {
  // A body in cell c starts in it and ends before cell c + 2, so the cells from one left of (and
  // below) the query's lower edge to its upper edge hold every body that can touch it.
  const double side = CellSide(level);
  auto cell = [&](double v) {
    return static_cast<int64_t>(std::clamp(std::floor(v / side),
                                           static_cast<double>(-kCellRange - 1),
                                           static_cast<double>(kCellRange)));
  };
  const double maxX = bounds.x + bounds.width, maxY = bounds.y + bounds.height;
  return {cell(bounds.x) - 1, cell(maxX), cell(bounds.y) - 1, cell(maxY)};
}

size_t BroadphaseGrid::HomeOf(uint64_t key) const {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (cells_.size() - 1);
}

size_t BroadphaseGrid::Find(uint64_t key) const {
  const size_t mask = cells_.size() - 1;
  for (size_t i = HomeOf(key);; i = (i + 1) & mask) {
    if (cells_[i].key == key) return i;
    if (cells_[i].key == kEmptyKey) return cells_.size();
  }
}

size_t BroadphaseGrid::FindOrAdd(uint64_t key) {
  if (const size_t at = Find(key); at != cells_.size()) return at;
  const size_t mask = cells_.size() - 1;
  size_t i = HomeOf(key);
  while (cells_[i].key != kEmptyKey) i = (i + 1) & mask;
  cells_[i].key = key;
  ++cellsInUse_;
  return i;
}

uint32_t* BroadphaseGrid::DenseHead(int level, int64_t cx, int64_t cy) {
  return const_cast<uint32_t*>(std::as_const(*this).DenseHead(level, cx, cy));
}

void BroadphaseGrid::Link(uint32_t id, uint64_t key, int level, int64_t cx, int64_t cy) {
  uint32_t* head = DenseHead(level, cx, cy);
  Where where = Where::Dense;
  if (!head) {
    if (cellsInUse_ + 1 > rebuildAt_) {
      Rebuild();
      head = DenseHead(level, cx, cy);
    }
    if (!head) {
      head = &cells_[FindOrAdd(key)].head;
      where = Where::Grid;
    }
  }
  items_[id] = {key, kNone, where, level};
  nodes_[id].next = *head;
  if (*head != kNone) items_[*head].prev = id;
  *head = id;
}

void BroadphaseGrid::Rebuild() {
  // A level gets an array when it holds enough bodies and the box around their cells is not much
  // larger than their number; the rest go to the table. The next rebuild comes when the table
  // has taken an eighth as many cells more as there are bodies, so rebuilding costs a few steps
  // per placement, and a scene that grew beyond its arrays soon gets new ones.
  constexpr uint64_t kDenseMinBodies = 64, kCellsPerBody = 16, kDenseMaxCells = uint64_t{1} << 24;
  struct Box {
    uint64_t count = 0;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  };
  std::vector<Box> boxes(std::size(dense_));
  std::vector<uint32_t> placed;
  for (uint32_t id = 0; id < items_.size(); ++id) {
    const Item& item = items_[id];
    if (item.where != Where::Grid && item.where != Where::Dense) continue;
    placed.push_back(id);
    const auto [cx, cy] = CellOf(item.key);
    Box& box = boxes[static_cast<size_t>(item.level - kMinLevel)];
    ++box.count;
    box.x0 = std::min(box.x0, cx);
    box.x1 = std::max(box.x1, cx);
    box.y0 = std::min(box.y0, cy);
    box.y1 = std::max(box.y1, cy);
  }
  for (size_t l = 0; l < boxes.size(); ++l) {
    const Box& box = boxes[l];
    Dense& d = dense_[l];
    d = Dense{};
    if (box.count < kDenseMinBodies) continue;
    const auto width = static_cast<uint64_t>(box.x1 - box.x0) + 1;
    const auto height = static_cast<uint64_t>(box.y1 - box.y0) + 1;
    if (width > kDenseMaxCells || height > kDenseMaxCells / width ||
        width * height > box.count * kCellsPerBody)
      continue;
    d.x0 = box.x0;
    d.y0 = box.y0;
    d.width = width;
    d.height = height;
    d.heads.assign(width * height, kNone);
  }
  size_t inTable = 0;
  for (uint32_t id : placed) {
    const auto [cx, cy] = CellOf(items_[id].key);
    inTable += DenseHead(items_[id].level, cx, cy) == nullptr;
  }
  rebuildAt_ = inTable + std::max<size_t>(32, placed.size() / 8);
  cells_.assign(std::bit_ceil(rebuildAt_ * 2 + 1), Cell{});
  cellsInUse_ = 0;
  for (uint32_t id : placed) {
    const Item item = items_[id];
    const auto [cx, cy] = CellOf(item.key);
    Link(id, item.key, item.level, cx, cy);
  }
}

void BroadphaseGrid::CountLevel(int level, int delta) {
  int& count = levelCount_[level - kMinLevel];
  count += delta;
  if (count == 1 && delta > 0)
    levels_.insert(std::lower_bound(levels_.begin(), levels_.end(), level), level);
  else if (count == 0)
    levels_.erase(std::lower_bound(levels_.begin(), levels_.end(), level));
}

void BroadphaseGrid::Place(uint32_t id, const Rect& bounds) {
  if (id >= items_.size()) {
    items_.resize(id + 1);
    nodes_.resize(id + 1);
  }
  const double minX = bounds.x, minY = bounds.y;
  const double maxX = bounds.x + bounds.width, maxY = bounds.y + bounds.height;
  const bool finite =
      std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
  // The smallest level from the first one up on which the body ends inside the cell after its
  // own, both ways; checked exactly, so rounding in its bounds cannot hide it from a query.
  int level = finite ? FirstLevelOf(minX, minY, maxX, maxY, kMinLevel) : kMaxLevel + 1;
  int64_t cx = 0, cy = 0;
  for (; level <= kMaxLevel; ++level) {
    const double side = CellSide(level);
    cx = static_cast<int64_t>(std::floor(minX / side));
    cy = static_cast<int64_t>(std::floor(minY / side));
    if (maxX < static_cast<double>(cx + 2) * side && maxY < static_cast<double>(cy + 2) * side)
      break;
  }
  if (level > kMaxLevel) {
    if (items_[id].where == Where::Everywhere) return;
    Remove(id);
    items_[id].where = Where::Everywhere;
    items_[id].prev = static_cast<uint32_t>(everywhere_.size());
    everywhere_.push_back(id);
    return;
  }
  const uint64_t key = KeyOf(level, cx, cy);
  const Where where = items_[id].where;
  nodes_[id].bounds = bounds;
  if ((where == Where::Grid || where == Where::Dense) && items_[id].key == key) return;
  Remove(id);
  nodes_[id].bounds = bounds;
  Link(id, key, level, cx, cy);
  CountLevel(level, +1);
}

void BroadphaseGrid::Unlink(uint32_t id) {
  const Item& item = items_[id];
  const uint32_t next = nodes_[id].next;
  if (item.prev != kNone) {
    nodes_[item.prev].next = next;
  } else if (item.where == Where::Dense) {
    const auto [cx, cy] = CellOf(item.key);
    *DenseHead(item.level, cx, cy) = next;
  } else {
    cells_[Find(item.key)].head = next;  // an emptied cell keeps its entry until a rebuild
  }
  if (next != kNone) items_[next].prev = item.prev;
  CountLevel(item.level, -1);
}

void BroadphaseGrid::Remove(uint32_t id) {
  if (!Contains(id)) return;
  Item& item = items_[id];
  if (item.where == Where::Grid || item.where == Where::Dense) {
    Unlink(id);
  } else {
    const uint32_t at = item.prev;
    everywhere_[at] = everywhere_.back();
    items_[everywhere_[at]].prev = at;
    everywhere_.pop_back();
  }
  item = Item{};
  nodes_[id].next = kNone;
}

}  // namespace heelwell::engine
