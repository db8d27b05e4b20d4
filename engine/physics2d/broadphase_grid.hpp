#pragma once
// The physics system's broadphase: a loose grid of square cells whose sides are powers of two, in
// levels. A body sits in one cell, the one holding its lower-left corner, on the smallest level
// whose cells are about its larger extent and on which it ends inside the next cell right and up. A
// query asks every occupied level for the cells that can hold a body overlapping its bounds. A body
// that does not move costs nothing per frame; one that moves changes cells only when its corner
// crosses into another.
//
// Bodies whose bounds are not finite (a scale of infinity, say) sit in a list of their own that
// every query visits. Cells live in an open-addressing table keyed by level and cell, and bodies
// in a cell form a list through their ids, so a warm grid allocates nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace heelwell::engine {

class BroadphaseGrid {
 public:
  // Puts body `id` at `bounds` (axis-aligned, edges included), or moves it there.
  void Place(uint32_t id, const Rect& bounds);
  void Remove(uint32_t id);
  bool Contains(uint32_t id) const { return id < items_.size() && items_[id].where != Where::None; }

  // Calls visit(id) once for every body that may overlap `bounds`: every body whose bounds do
  // overlap it, and some that do not. Returns false and visits nothing when the bounds are not
  // finite or the query would look at more than `maxCells` cells; the caller then looks at every
  // body itself.
  template <class Visit>
  bool Query(const Rect& bounds, size_t maxCells, Visit&& visit) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint64_t kEmptyKey = UINT64_MAX;
  static constexpr int kMinLevel = -64, kMaxLevel = 127;
  static constexpr int64_t kCellRange = int64_t{1} << 26;  // |cell index| below this

  enum class Where : uint8_t { None, Grid, Everywhere };
  struct Item {
    uint64_t key = kEmptyKey;
    uint32_t prev = kNone, next = kNone;  // in the cell's list; prev is the index in everywhere_
    Where where = Where::None;
    int level = 0;
  };
  struct Cell {
    uint64_t key = kEmptyKey;
    uint32_t head = kNone;
  };
  struct Span {
    int64_t x0, x1, y0, y1;
  };

  static uint64_t KeyOf(int level, int64_t cx, int64_t cy);
  static double CellSide(int level);
  static Span CellsTouching(const Rect& bounds, int level);
  size_t Find(uint64_t key) const;  // index into cells_, or cells_.size()
  size_t FindOrAdd(uint64_t key);
  void Rehash(size_t capacity);
  void Unlink(uint32_t id);
  void CountLevel(int level, int delta);

  std::vector<Item> items_;
  std::vector<Cell> cells_;  // power-of-two capacity, at most half in use
  size_t cellsInUse_ = 0;    // entries with a key, some of them cells emptied since
  std::vector<uint32_t> everywhere_;
  int levelCount_[kMaxLevel - kMinLevel + 1] = {};
  std::vector<int> levels_;  // occupied levels, ascending
};

template <class Visit>
bool BroadphaseGrid::Query(const Rect& bounds, size_t maxCells, Visit&& visit) const {
  if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) ||
      !std::isfinite(bounds.x + bounds.width) || !std::isfinite(bounds.y + bounds.height))
    return false;
  double cells = 0;
  for (int level : levels_) {
    const Span s = CellsTouching(bounds, level);
    cells += static_cast<double>(s.x1 - s.x0 + 1) * static_cast<double>(s.y1 - s.y0 + 1);
  }
  if (cells > static_cast<double>(maxCells)) return false;
  if (!cells_.empty())
    for (int level : levels_) {
      const Span s = CellsTouching(bounds, level);
      for (int64_t cy = s.y0; cy <= s.y1; ++cy)
        for (int64_t cx = s.x0; cx <= s.x1; ++cx) {
          const size_t at = Find(KeyOf(level, cx, cy));
          if (at == cells_.size()) continue;
          for (uint32_t id = cells_[at].head; id != kNone; id = items_[id].next) visit(id);
        }
    }
  for (uint32_t id : everywhere_) visit(id);
  return true;
}

}  // namespace heelwell::engine
