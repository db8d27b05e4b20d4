/*
 * Computes world poses by walking up the parents on each call, with nothing cached, and keeps the
 * object tree consistent. A local point is scaled, rotated about z, then moved, one level at a
 * time. GameObject stores its own change first and then tells the world, which works out the
 * effects. Each object's moveWatchers_ also counts the watchers below it, so changes to the tree
 * must carry the counts along.
 */
#include "engine/core/game_object.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/world.hpp"

namespace heelwell::engine {

// ---- Transform ---------------------------------------------------------------------------------

namespace {
// Positive angles turn from x towards y: (1, 0) by 90 degrees gives (0, 1).
Vec2 Rotate(Vec2 v, float degrees) {
  const float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

void Transform::NoteMoved() {
  movedNoted_ = 1;
  GameObject& go = gameObject();
  go.world().NoteMoved(go);
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent();
  return p ? &p->transform() : nullptr;
}

// With scale 2, angle 90 and position (5, 0), the point (1, 0) becomes (2, 0), (0, 2), then (5,
// 2), which the parent maps further.
Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec2 p{local.x * localScale_.x, local.y * localScale_.y};
  p = Rotate(p, localEulerAngles_.z);
  p = p + localPosition_.xy();
  const Transform* t = parent();
  return t ? t->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, outermost parent first. An axis with scale 0 cannot be undone
// and gives 0 instead of a division by zero.
Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  const Transform* t = parent();
  Vec2 p = t ? t->InverseTransformPoint(world) : world;
  p = p - localPosition_.xy();
  p = Rotate(p, -localEulerAngles_.z);
  return {localScale_.x != 0 ? p.x / localScale_.x : 0,
          localScale_.y != 0 ? p.y / localScale_.y : 0};
}

Vec3 Transform::position() const {
  const Transform* t = parent();
  if (!t) return localPosition_;
  Vec2 p = t->TransformPoint(localPosition_.xy());
  // Depth simply adds up along the parents; their scale and rotation do not touch it.
  return {p.x, p.y, t->position().z + localPosition_.z};
}

void Transform::SetPosition(Vec3 world) {
  const Transform* t = parent();
  if (!t) {
    SetLocalPosition(world);
    return;
  }
  Vec2 p = t->InverseTransformPoint(world.xy());
  SetLocalPosition({p.x, p.y, world.z - t->position().z});
}

// Angles are summed without wrapping: 270 under a parent at 180 reads as 450.
Vec3 Transform::eulerAngles() const {
  const Transform* t = parent();
  return t ? t->eulerAngles() + localEulerAngles_ : localEulerAngles_;
}

void Transform::SetEulerAngles(Vec3 world) {
  const Transform* t = parent();
  SetLocalEulerAngles(t ? world - t->eulerAngles() : world);
}

Vec3 Transform::lossyScale() const {
  const Transform* t = parent();
  if (!t) return localScale_;
  Vec3 p = t->lossyScale();
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

// ---- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name, bool isTemplate)
    : isTemplate_(isTemplate), world_(&world), name_(std::move(name)) {}

ObjectPool& GameObject::pool() const {
  return world_->objectPool();
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->OnActiveSelfChanged(*this);
}

GameObject& GameObject::root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return *g;
}

bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
  for (const GameObject* g = parent_; g; g = g->parent_)
    if (g == &ancestor) return true;
  return false;
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void GameObject::SetParent(GameObject* parent) {
  // A parent from the object's own subtree would close a loop, and walks such as root() would not
  // end.
  if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(*this))) return;
  if (parent_) std::erase(parent_->children_, this);
  // The old ancestors lose this subtree's watchers and the new ones gain them, so parent_ must
  // change between the two loops.
  for (GameObject* g = parent_; g; g = g->parent_) g->moveWatchers_ -= moveWatchers_;
  parent_ = parent;
  for (GameObject* g = parent_; g; g = g->parent_) g->moveWatchers_ += moveWatchers_;
  if (parent_) parent_->children_.push_back(this);
  Moved();                             // its world pose follows the new parent
  world_->OnActiveSelfChanged(*this);  // the effective active state may change with the parent
}

// Counted on the object and on each ancestor, since a move of any of them moves it too. The sum is
// widened so that a negative delta subtracts: 3 with -1 gives 2.
void GameObject::WatchMoves(int delta) {
  for (GameObject* g = this; g; g = g->parent_)
    g->moveWatchers_ =
        static_cast<uint32_t>(static_cast<int64_t>(g->moveWatchers_) + delta) & 0x7fffffffu;
}

Component* GameObject::AddComponent(const TypeDesc& type) {
  if (!type.create) return nullptr;
  std::unique_ptr<Component> made;
  {
    const ObjectPool::Scope inWorld(pool());
    made = type.create();
  }
  return Attach(std::move(made), type);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeDesc& type) {
  Component* raw = c.get();
  // The links are set before the world hears of the component, as its world() and type() work only
  // through them.
  raw->gameObject_ = this;
  raw->type_ = &type;
  raw->objectActive_ = activeInHierarchy_;
  components_.push_back(std::move(c));
  world_->OnComponentAttached(*raw);
  return raw;
}

}  // namespace heelwell::engine
