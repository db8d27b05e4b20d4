#include "engine/physics2d/broadphase_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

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

size_t BroadphaseGrid::Find(uint64_t key) const {
  const size_t mask = cells_.size() - 1;
  for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
    if (cells_[i].key == key) return i;
    if (cells_[i].key == kEmptyKey) return cells_.size();
  }
}

size_t BroadphaseGrid::FindOrAdd(uint64_t key) {
  if (!cells_.empty())
    if (const size_t at = Find(key); at != cells_.size()) return at;
  if ((cellsInUse_ + 1) * 2 > cells_.size()) {
    const size_t live = static_cast<size_t>(
        std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.head != kNone; }));
    Rehash(std::max<size_t>(64, std::bit_ceil((live + 1) * 4)));
  }
  const size_t mask = cells_.size() - 1;
  size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;
  while (cells_[i].key != kEmptyKey) i = (i + 1) & mask;
  cells_[i].key = key;
  ++cellsInUse_;
  return i;
}

void BroadphaseGrid::Rehash(size_t capacity) {
  // Cells that emptied since are dropped here.
  std::vector<Cell> old(capacity);
  old.swap(cells_);
  cellsInUse_ = 0;
  const size_t mask = cells_.size() - 1;
  for (const Cell& c : old) {
    if (c.head == kNone) continue;
    size_t i = (c.key * 0x9E3779B97F4A7C15ull) >> 20 & mask;
    while (cells_[i].key != kEmptyKey) i = (i + 1) & mask;
    cells_[i] = c;
    ++cellsInUse_;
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
  if (id >= items_.size()) items_.resize(id + 1);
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
  if (items_[id].where == Where::Grid && items_[id].key == key) return;
  Remove(id);
  Cell& cell = cells_[FindOrAdd(key)];
  Item& item = items_[id];
  item = {key, kNone, cell.head, Where::Grid, level};
  if (cell.head != kNone) items_[cell.head].prev = id;
  cell.head = id;
  CountLevel(level, +1);
}

void BroadphaseGrid::Unlink(uint32_t id) {
  Item& item = items_[id];
  if (item.prev != kNone) {
    items_[item.prev].next = item.next;
  } else {
    cells_[Find(item.key)].head = item.next;  // an emptied cell keeps its entry until a rehash
  }
  if (item.next != kNone) items_[item.next].prev = item.prev;
  CountLevel(item.level, -1);
}

void BroadphaseGrid::Remove(uint32_t id) {
  if (!Contains(id)) return;
  Item& item = items_[id];
  if (item.where == Where::Grid) {
    Unlink(id);
  } else {
    const uint32_t at = item.prev;
    everywhere_[at] = everywhere_.back();
    items_[everywhere_[at]].prev = at;
    everywhere_.pop_back();
  }
  item = Item{};
}

}  // namespace heelwell::engine
