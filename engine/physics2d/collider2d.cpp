/*
 * Connects colliders to the physics system: enabling joins, disabling leaves, and setters store a
 * value, then have a joined body's shape taken anew at the next step or point query. Bounds and
 * point tests bypass that cached shape and build one from the collider itself.
 */
#include "engine/physics2d/collider2d.hpp"

#include "engine/core/world.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/physics2d/shape2d.hpp"

namespace heelwell::engine {

void Collider2D::Describe(TypeInfo<Collider2D>& t) {
  t.Field("offset", &Collider2D::offset_).Field("isTrigger", &Collider2D::isTrigger_);
}

void Collider2D::SetOffset(Vec2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  // The system caches the trigger flag beside the shape, so a change must mark the body for its
  // pairs to be tested again.
  ShapeChanged();
}

void Collider2D::ShapeChanged() {
  // Not joined: nothing is cached, and Join will mark the shape stale anyway.
  if (bodySlot_ < 0) return;
  if (auto* physics = world().GetSystem<Physics2D>()) physics->Refresh(*this);
}

void Collider2D::OnEnable() {
  // Without a physics system the collider stays unjoined; InstallPhysics later joins those already
  // awake and active.
  if (auto* physics = world().GetSystem<Physics2D>()) physics->Join(*this);
}

void Collider2D::OnDisable() {
  if (bodySlot_ < 0) return;
  if (auto* physics = world().GetSystem<Physics2D>()) physics->Leave(*this);
}

void BoxCollider2D::Describe(TypeInfo<BoxCollider2D>& t) {
  t.Base<Collider2D>().Field("size", &BoxCollider2D::size_);
}

void BoxCollider2D::SetSize(Vec2 size) {
  size_ = size;
  ShapeChanged();
}

Rect BoxCollider2D::WorldBounds() const {
  return WorldShape::Of(*this).bounds;
}
bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  return WorldShape::Of(*this).Contains(world);
}

void CircleCollider2D::Describe(TypeInfo<CircleCollider2D>& t) {
  t.Base<Collider2D>().Field("radius", &CircleCollider2D::radius_);
}

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

Rect CircleCollider2D::WorldBounds() const {
  return WorldShape::Of(*this).bounds;
}
bool CircleCollider2D::OverlapPoint(Vec2 world) const {
  // Can be ahead of the contact set, which changes with the next step.
  return WorldShape::Of(*this).Contains(world);
}

namespace {
const Registrar<Collider2D> kRegisterCollider("Collider2D");
const Registrar<BoxCollider2D> kRegisterBox("BoxCollider2D");
const Registrar<CircleCollider2D> kRegisterCircle("CircleCollider2D");
}  // namespace

}  // namespace heelwell::engine
