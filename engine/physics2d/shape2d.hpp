#pragma once
// Colliders as world-space shapes, and the exact overlap tests between them.
//
// A box goes through the full parent chain as an affine map, so a rotated child of a
// non-uniformly scaled parent becomes the parallelogram the player sees. A circle stays a circle:
// its centre is mapped exactly and its radius grows with the larger of the two lossy scales.
// Shapes that only touch at their edges count as overlapping.
#include <cstdint>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace heelwell::engine {

class BoxCollider2D;
class CircleCollider2D;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // Local-to-world map of a transform (its own scale, z rotation and position, then the parents').
  static Affine2 Of(const Transform& transform);
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  friend Affine2 operator*(const Affine2& m, const Affine2& n);  // n first, then m
};

struct WorldShape {
  enum class Kind : uint8_t { Box, Circle };
  Kind kind = Kind::Box;
  Vec2 corners[4]{};  // box: corners in order around the (possibly sheared) outline
  Vec2 center{};      // circle
  float radius = 0;   // circle
  Rect bounds{};      // axis-aligned world bounds

  static WorldShape Of(const BoxCollider2D& box);
  static WorldShape Of(const CircleCollider2D& circle);
  bool Contains(Vec2 point) const;
  bool Overlaps(const WorldShape& other) const;
};

inline bool BoundsOverlap(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

}  // namespace heelwell::engine
