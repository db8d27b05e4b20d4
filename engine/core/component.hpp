#pragma once
// Base of every behaviour attached to a GameObject.
//
// Lifecycle (the world calls these; each call is guarded, an exception is logged and the frame
// goes on):
//   Awake      once, when the object is first active in the hierarchy (at creation for an
//              active object, at first activation otherwise); OnEnable follows at once
//   OnEnable / OnDisable   on every later change of "enabled and active in hierarchy"
//   Start      once, in the start step of the first frame in which it is enabled and active
//   Update, LateUpdate     every frame while enabled and active, after Start
//   OnDestroy  when the object or component is really destroyed (end of frame), if it woke
#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/sequence.hpp"

namespace heelwell::engine {

class Collider2D;
class GameObject;
class Transform;
class World;
struct TypeDesc;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;
  const TypeDesc& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && objectActive_; }
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const;

  // Invocation by method name from this type's description, in game time.
  void Invoke(const std::string& method, float delay);
  void InvokeRepeating(const std::string& method, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(const std::string& method);
  bool IsInvoking(const std::string& method) const;
  bool IsInvoking() const;
  // Calls a described method now (as an event would); false and a logged error if unknown.
  bool CallMethod(const std::string& method);

  uint64_t StartSequence(Sequence sequence);
  void StopSequence(uint64_t id);

  // Callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnMouseDown() {}
  virtual void OnMouseUp() {}

 private:
  friend class World;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  const TypeDesc* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool callbacksEnabled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyMarked_ = false;
  // The object's activeInHierarchy, mirrored here by the world so that the frame's loops over
  // components read no other memory to know whether one takes part.
  bool objectActive_ = false;
};

}  // namespace heelwell::engine
