#pragma once
// A scene object: name, tag, active state, parent and ordered children, a transform, components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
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
  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const;

 private:
  friend class GameObject;
  friend class World;
  void Write(Vec3& field, Vec3 v) {
    if (SameBits(field, v)) return;
    field = v;
    Moved();
  }
  static bool SameBits(const Vec3& a, const Vec3& b);
  void Moved();

  Vec3 localPosition_{};
  Vec3 localEulerAngles_{};
  Vec3 localScale_{1, 1, 1};
  bool movedNoted_ = false;  // in the world's list of moved objects
  GameObject* owner_ = nullptr;
};

class GameObject : public Object {
 public:
  ~GameObject() override;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Objects of a loaded template or scene file that are never run themselves.
  bool isTemplate() const { return isTemplate_; }
  bool markedForDestroy() const { return destroyMarked_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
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
  Component* AddComponent(const TypeDesc& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const;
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
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroyMarked_ = false;
  bool survivesSceneLoad_ = false;
  uint32_t moveWatchers_ = 0;  // in this subtree
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ---------------------------------------------------------------------------------

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  return static_cast<T*>(
      Attach(std::make_unique<T>(std::forward<Args>(args)...), TypeRegistry::Of<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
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
