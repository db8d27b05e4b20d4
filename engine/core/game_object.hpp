#pragma once
// A scene object: name, tag, active state, parent and ordered children, a transform, components.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_pool.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::engine {

// Local pose relative to the parent. Angles are degrees; z is the one the 2D game turns. World
// values apply the parents' translation, z rotation and x/y scale.
//
// The pose is written through the setters only. When something in the object's subtree watches
// its moves (the physics system's colliders, see GameObject::WatchMoves), a write that changes
// the pose tells the world, once until the world's moved objects are next taken, so that a
// system that keeps world-space data refreshes only what moved.
class Transform {
 public:
  const Vec3& localPosition() const { return localPosition_; }
  const Vec3& localEulerAngles() const { return localEulerAngles_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 v) { Write(localPosition_, v); }
  void SetLocalEulerAngles(Vec3 v) { Write(localEulerAngles_, v); }
  void SetLocalScale(Vec3 v) { Write(localScale_, v); }

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec3 eulerAngles() const;
  void SetEulerAngles(Vec3 world);
  Vec3 lossyScale() const;
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  GameObject& gameObject() const;
  Transform* parent() const;

 private:
  // A transform is part of its game object, never made on its own.
  friend class GameObject;
  friend class World;
  Transform() = default;
  void Write(Vec3& field, Vec3 v) {
    // The bits, on purpose: 0 to -0 is a move, and a NaN written again is not.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&field, &v, sizeof v) == 0) return;
    field = v;
    Moved();
  }
  void Moved() {
    if (movedNoted_ || moveWatchers_ == 0) return;
    NoteMoved();
  }
  void NoteMoved();

  Vec3 localPosition_{};
  Vec3 localEulerAngles_{};
  Vec3 localScale_{1, 1, 1};
  // The object's: components in its subtree that watch its moves, and whether it is in the
  // world's list of moved objects. Kept here so that a pose and all a write of it reads share
  // one line of memory.
  uint32_t moveWatchers_ : 31 = 0;
  uint32_t movedNoted_ : 1 = 0;
};

// The transform is a base rather than a member so that it finds its object without a pointer of
// its own: an object's handle, pose and parent then fill one 64-byte line, which is all that a
// frame's updates and drawing read of it.
class GameObject : public Object, private Transform {
 public:
  ~GameObject() override;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  // Reads a stored flag. SetActive and SetParent do not write it themselves but leave that to the
  // world they notify.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Objects of a loaded template or scene file that are never run themselves.
  bool isTemplate() const { return isTemplate_; }
  bool markedForDestroy() const { return destroyMarked_; }

  Transform& transform() { return *this; }
  const Transform& transform() const { return *this; }
  GameObject* parent() const { return parent_; }
  GameObject& root();
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* Child(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
  }
  // Moves under a new parent (or to the top with null), keeping the local pose.
  void SetParent(GameObject* parent);
  // Counts components in this subtree that want to hear when it moves; while any do, a change of
  // this object's pose or parent (or an ancestor's) puts it in the world's list of moved objects.
  void WatchMoves(int delta);
  uint32_t moveWatchers() const { return moveWatchers_; }
  bool IsDescendantOf(const GameObject& ancestor) const;
  GameObject* FindChild(std::string_view name) const;  // direct children only
  std::string Path() const;                            // names from the root, joined by '/'

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  // Returns null when the type description has no create function.
  Component* AddComponent(const TypeDesc& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const;
  // Searches depth first, this object before its children and the children in order. Unless
  // includeInactive is set, an inactive object is left out together with everything below it.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;

 private:
  friend class World;
  GameObject(World& world, std::string name, bool isTemplate);
  Component* Attach(std::unique_ptr<Component> c, const TypeDesc& type);
  ObjectPool& pool() const;  // the world's, where its components are made
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  friend class Transform;
  // What a frame reads of every object (its pose, then its parent) comes first; its state,
  // names, children and components after.
  GameObject* parent_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroyMarked_ = false;
  bool survivesSceneLoad_ = false;
  // The number of the batch the world is deleting it in (0: none); a number rather than a flag so
  // that a batch deleted while another is being notified takes only its own objects.
  uint16_t deleteBatch_ = 0;

 public:
  // Declared among the state, after the parent, so that it does not push the parent out of the
  // pose's line.
  int layer = 0;

 private:
  World* world_;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
};

// ---- templates ---------------------------------------------------------------------------------

inline GameObject& Transform::gameObject() const {
  return const_cast<GameObject&>(static_cast<const GameObject&>(*this));
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  std::unique_ptr<T> made;
  {
    const ObjectPool::Scope inWorld(pool());
    made = std::make_unique<T>(std::forward<Args>(args)...);
  }
  return static_cast<T*>(Attach(std::move(made), TypeRegistry::Of<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
  // Components are tried in the order they were attached, so the first match wins when several
  // fit.
  for (const auto& c : components_)
    if (c && !c->destroyMarked_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (c && !c->destroyMarked_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
  if (!includeInactive && isTemplate_ && !activeSelf_) return;
  for (const auto& c : components_) {
    if (!c || c->destroyMarked_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (GameObject* child : children_) {
    child->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

}  // namespace heelwell::engine
