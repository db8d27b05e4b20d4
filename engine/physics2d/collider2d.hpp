#pragma once
// 2D colliders: boxes and circles in world space (parents' position, rotation and scale applied).
// Trigger contacts are reported by the physics system (Physics2D) to every component of both
// objects: OnTriggerStay2D each frame of overlap, OnTriggerExit2D when it ends, at once when a
// collider is switched off or its object deactivated, never for a destroyed object.
//
// The shape is set through the setters, which tell the physics system; the type table (content
// loading, Instantiate) writes the fields directly, before the collider is first enabled.
#include <cstdint>

#include "engine/core/game_object.hpp"

namespace heelwell::engine {

class Collider2D : public Component {
 public:
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  static void Describe(TypeInfo<Collider2D>& t);
  // World-space bounds (axis-aligned) for the broadphase.
  virtual Rect WorldBounds() const = 0;
  // Whether a world point lies inside the collider's shape.
  virtual bool OverlapPoint(Vec2 world) const = 0;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void ShapeChanged();

 private:
  friend class Physics2D;
  Vec2 offset_{};
  bool isTrigger_ = false;
  int32_t bodySlot_ = -1;  // the physics system's record while enabled and active; -1 when not
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);
  static void Describe(TypeInfo<BoxCollider2D>& t);
  Rect WorldBounds() const override;
  bool OverlapPoint(Vec2 world) const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  static void Describe(TypeInfo<CircleCollider2D>& t);
  Rect WorldBounds() const override;
  bool OverlapPoint(Vec2 world) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace heelwell::engine
