/*
 * Turns box and circle colliders into world-space shapes and answers point and overlap queries on
 * them. Each WorldShape::Of folds the transform chain into one affine map, applies it to the
 * collider's own geometry and stores axis-aligned bounds beside the result. Overlaps compares
 * those bounds first, then picks an exact test by the two kinds. A shape is a snapshot: after a
 * transform or collider changes, it has to be built again.
 */
#include "engine/physics2d/shape2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics2d/collider2d.hpp"

namespace heelwell::engine {

namespace {

// Scales first, then rotates about z, then translates. With z = 90 and scale (2, 1), the point (1,
// 0) lands at about (0, 2) plus the position.
Affine2 LocalMap(const Transform& t) {
  float cs = 1, sn = 0;
  if (const float z = t.localEulerAngles().z; z != 0) {
    const float r = z * kDegToRad;
    cs = std::cos(r);
    sn = std::sin(r);
  }
  const float sx = t.localScale().x, sy = t.localScale().y;
  return {cs * sx, sn * sx, -sn * sy, cs * sy, t.localPosition().x, t.localPosition().y};
}

float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
float Cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}

Rect BoundsOf(const Vec2 (&p)[4]) {
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

float SegmentDistanceSquared(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = Dot(ab, ab);
  // A zero-length edge would divide by zero; t = 0 measures to the point a instead.
  float t = len2 > 0 ? Dot(ap, ab) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const Vec2 q = a + ab * t;
  const Vec2 d = p - q;
  return Dot(d, d);
}

// Separating-axis test of two parallelograms; their edge normals are the only candidate axes.
bool BoxesOverlap(const WorldShape& s, const WorldShape& t) {
  const WorldShape* shapes[2] = {&s, &t};
  for (const WorldShape* owner : shapes) {
    for (int e = 0; e < 2; ++e) {
      // Opposite sides are parallel, so two adjacent edges of each box give every axis needed.
      const Vec2 edge = owner->corners[e + 1] - owner->corners[e];
      // Left unnormalised: both shapes are projected on the same axis, so its length doesn't
      // affect the comparison.
      const Vec2 axis{-edge.y, edge.x};
      if (axis.x == 0 && axis.y == 0) continue;
      float minS = Dot(s.corners[0], axis), maxS = minS;
      float minT = Dot(t.corners[0], axis), maxT = minT;
      for (int i = 1; i < 4; ++i) {
        const float ps = Dot(s.corners[i], axis), pt = Dot(t.corners[i], axis);
        minS = std::min(minS, ps);
        maxS = std::max(maxS, ps);
        minT = std::min(minT, pt);
        maxT = std::max(maxT, pt);
      }
      if (maxS < minT || maxT < minS) return false;
    }
  }
  return true;
}

bool CircleBoxOverlap(const WorldShape& circle, const WorldShape& box) {
  // A small circle deep inside the box reaches no edge, so the edge loop alone would miss it:
  // radius 1 at the middle of a 10 by 10 box is 5 from each side.
  if (box.Contains(circle.center)) return true;
  const float r2 = circle.radius * circle.radius;
  for (int i = 0; i < 4; ++i)
    if (SegmentDistanceSquared(circle.center, box.corners[i], box.corners[(i + 1) % 4]) <= r2)
      return true;
  return false;
}

}  // namespace

Affine2 operator*(const Affine2& m, const Affine2& n) {
  return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
          m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

Affine2 Affine2::Of(const Transform& transform) {
  Affine2 m = LocalMap(transform);
  // Each parent multiplies from the left, so it acts after everything below it.
  for (const Transform* p = transform.parent(); p; p = p->parent()) m = LocalMap(*p) * m;
  return m;
}

WorldShape WorldShape::Of(const BoxCollider2D& box) {
  const Affine2 m = Affine2::Of(box.transform());
  const float hx = box.size().x * 0.5f, hy = box.size().y * 0.5f;
  const Vec2 o = box.offset();
  WorldShape s;
  s.kind = Kind::Box;
  // Corners must stay in this order: Contains takes 1 and 3 as the neighbours of 0, and the edge
  // loops join consecutive ones.
  s.corners[0] = m.Apply({o.x - hx, o.y - hy});
  s.corners[1] = m.Apply({o.x + hx, o.y - hy});
  s.corners[2] = m.Apply({o.x + hx, o.y + hy});
  s.corners[3] = m.Apply({o.x - hx, o.y + hy});
  s.bounds = BoundsOf(s.corners);
  return s;
}

WorldShape WorldShape::Of(const CircleCollider2D& circle) {
  const Transform& t = circle.transform();
  const Affine2 m = Affine2::Of(t);
  const Vec3 scale = t.lossyScale();
  WorldShape s;
  s.kind = Kind::Circle;
  s.center = m.Apply(circle.offset());
  // Absolute values keep the radius positive under mirroring: radius 0.5 with scale (-3, 2) gives
  // 1.5.
  s.radius = std::fabs(circle.radius()) * std::max(std::fabs(scale.x), std::fabs(scale.y));
  s.bounds = {s.center.x - s.radius, s.center.y - s.radius, 2 * s.radius, 2 * s.radius};
  return s;
}

bool WorldShape::Contains(Vec2 point) const {
  if (kind == Kind::Circle) {
    const Vec2 d = point - center;
    return Dot(d, d) <= radius * radius;
  }
  // Coordinates of the point along the two edges from corner 0; inside when both lie in [0, 1].
  const Vec2 e1 = corners[1] - corners[0], e2 = corners[3] - corners[0], p = point - corners[0];
  const float det = Cross(e1, e2);
  if (det == 0) return false;  // a box scaled flat has no inside
  // Dividing by the signed det cancels the winding, so mirrored boxes work too. For e1 = (4, 0),
  // e2 = (0, 2), p = (1, 1), det is 8, u is 0.25 and v is 0.5: inside.
  const float u = Cross(p, e2) / det, v = Cross(e1, p) / det;
  return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

bool WorldShape::Overlaps(const WorldShape& other) const {
  // The bounds enclose the whole shape, so a miss here is final and skips the costlier tests.
  if (!BoundsOverlap(bounds, other.bounds)) return false;
  if (kind == Kind::Circle && other.kind == Kind::Circle) {
    const Vec2 d = center - other.center;
    const float r = radius + other.radius;
    return Dot(d, d) <= r * r;
  }
  if (kind == Kind::Circle) return CircleBoxOverlap(*this, other);
  if (other.kind == Kind::Circle) return CircleBoxOverlap(other, *this);
  return BoxesOverlap(*this, other);
}

}  // namespace heelwell::engine
