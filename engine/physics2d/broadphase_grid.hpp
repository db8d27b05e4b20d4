#pragma once
// The physics system's broadphase: a loose grid of square cells whose sides are powers of two, in
// levels. A body sits in one cell, the one holding its lower-left corner, on the smallest level
// whose cells are about its larger extent and on which it ends inside the next cell right and up. A
// query asks every occupied level for the cells that can hold a body overlapping its bounds. A body
// that does not move costs nothing per frame; one that moves changes cells only when its corner
// crosses into another.
//
// Bodies whose bounds are not finite (a scale of infinity, say) sit in a list of their own that
// every query visits. Bodies in a cell form a list through their ids. The cells of a level whose
// bodies crowd a compact area (a scene's targets, say) are a plain array over that area, row by
// row, so a query reads a few neighbouring words per row and the queries of neighbouring bodies
// read the same memory; other cells live in an open-addressing table keyed by level and cell.
// Both are laid out anew when the table fills, so a warm grid allocates nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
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
  bool Query(const Rect& bounds, size_t maxCells, Visit&& visit) const {
    return Search<false>(bounds, maxCells, visit);
  }
  // The same, except that of the bodies in cells only those whose bounds as last placed overlap
  // `bounds` (edges included) are visited; the list of bodies without finite bounds is visited
  // whole. A query then reads no more of a neighbour that is not near enough than its place in
  // the cell's list.
  template <class Visit>
  bool QueryOverlapping(const Rect& bounds, size_t maxCells, Visit&& visit) const {
    return Search<true>(bounds, maxCells, visit);
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint64_t kEmptyKey = UINT64_MAX;
  static constexpr int kMinLevel = -64, kMaxLevel = 127;
  static constexpr int64_t kCellRange = int64_t{1} << 26;  // |cell index| below this

  enum class Where : uint8_t { None, Grid, Dense, Everywhere };
  struct Item {
    uint64_t key = kEmptyKey;
    uint32_t prev = kNone;  // in the cell's list; the index in everywhere_
    Where where = Where::None;
    int level = 0;
  };
  // What a query reads of each body in a cell's list, apart from the rest.
  struct Node {
    Rect bounds;
    uint32_t next = kNone;  // in the cell's list
  };
  struct Cell {
    uint64_t key = kEmptyKey;
    uint32_t head = kNone;
  };
  struct Span {
    int64_t x0, x1, y0, y1;
  };
  // A level's array of cells: the heads of the cells from (x0, y0) on, `width` to a row.
  struct Dense {
    int64_t x0 = 0, y0 = 0;
    uint64_t width = 0, height = 0;
    std::vector<uint32_t> heads;
  };

  static uint64_t KeyOf(int level, int64_t cx, int64_t cy);
  static std::pair<int64_t, int64_t> CellOf(uint64_t key);  // (cx, cy)
  static double CellSide(int level);
  static Span CellsTouching(const Rect& bounds, int level);
  static bool Overlap(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
           b.y <= a.y + a.height;
  }
  size_t HomeOf(uint64_t key) const;  // where the key's probe starts in cells_
  size_t Find(uint64_t key) const;    // index into cells_, or cells_.size()
  size_t FindOrAdd(uint64_t key);
  // The head of the cell in its level's array, or null when the array does not cover it.
  const uint32_t* DenseHead(int level, int64_t cx, int64_t cy) const;
  uint32_t* DenseHead(int level, int64_t cx, int64_t cy);
  // Puts an unlinked body at the head of its cell's list.
  void Link(uint32_t id, uint64_t key, int level, int64_t cx, int64_t cy);
  // Lays out the arrays and the table anew for the bodies placed now.
  void Rebuild();
  void Unlink(uint32_t id);
  void CountLevel(int level, int delta);
  template <bool kOnlyOverlapping, class Visit>
  bool Search(const Rect& bounds, size_t maxCells, Visit& visit) const;

  std::vector<Item> items_;
  std::vector<Node> nodes_;  // beside items_, id for id
  std::vector<Cell> cells_;  // power-of-two capacity, less than half in use
  size_t cellsInUse_ = 0;    // entries with a key, some of them cells emptied since
  size_t rebuildAt_ = 0;     // cellsInUse_ that calls for a rebuild; below half of cells_
  Dense dense_[kMaxLevel - kMinLevel + 1];
  std::vector<uint32_t> everywhere_;
  int levelCount_[kMaxLevel - kMinLevel + 1] = {};
  std::vector<int> levels_;  // occupied levels, ascending
};

inline const uint32_t* BroadphaseGrid::DenseHead(int level, int64_t cx, int64_t cy) const {
  const Dense& d = dense_[level - kMinLevel];
  const auto x = static_cast<uint64_t>(cx - d.x0), y = static_cast<uint64_t>(cy - d.y0);
  return x < d.width && y < d.height ? &d.heads[y * d.width + x] : nullptr;
}

template <bool kOnlyOverlapping, class Visit>
bool BroadphaseGrid::Search(const Rect& bounds, size_t maxCells, Visit& visit) const {
  if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) ||
      !std::isfinite(bounds.x + bounds.width) || !std::isfinite(bounds.y + bounds.height))
    return false;
  double cells = 0;
  for (int level : levels_) {
    const Span s = CellsTouching(bounds, level);
    cells += static_cast<double>(s.x1 - s.x0 + 1) * static_cast<double>(s.y1 - s.y0 + 1);
  }
  if (cells > static_cast<double>(maxCells)) return false;
  for (int level : levels_) {
    const Span s = CellsTouching(bounds, level);
    for (int64_t cy = s.y0; cy <= s.y1; ++cy)
      for (int64_t cx = s.x0; cx <= s.x1; ++cx) {
        uint32_t head;
        if (const uint32_t* dense = DenseHead(level, cx, cy)) {
          head = *dense;
        } else {
          const size_t at = cells_.empty() ? 0 : Find(KeyOf(level, cx, cy));
          if (at == cells_.size()) continue;
          head = cells_[at].head;
        }
        for (uint32_t id = head; id != kNone;) {
          const Node& node = nodes_[id];
          const uint32_t next = node.next;
          if (!kOnlyOverlapping || Overlap(node.bounds, bounds)) visit(id);
          id = next;
        }
      }
  }
  for (uint32_t id : everywhere_) visit(id);
  return true;
}

}  // namespace heelwell::engine
