#pragma once
// Generational handles: a slot index plus a generation; zero means empty.
//
// Every engine Object (game objects and components) takes a slot in one process-wide table when it
// is created and gives it back when it is deleted, bumping the slot's generation. A `Ref<T>` is
// the pair (index, generation), so a handle to a deleted object reads as empty, and stays safe to
// read even after the world that owned the object is gone (a static `instance` field may outlive
// a test's world). Main thread only.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace heelwell::engine {

class Object;

struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;
  friend bool operator==(HandleId, HandleId) = default;
  explicit operator bool() const { return generation != 0; }
};

class HandleTable {
 public:
  static HandleId Allocate(Object* object);
  static void Release(HandleId id);
  static Object* Resolve(HandleId id);
};

// A handle to an Object of type T; empty once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* object) : id_(object ? object->handle() : HandleId{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : id_(other.id()) {}

  T* Get() const { return static_cast<T*>(HandleTable::Resolve(id_)); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when a value was ever assigned, whether or not the object still exists.
  bool WasSet() const { return static_cast<bool>(id_); }
  HandleId id() const { return id_; }
  void Reset() { id_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  HandleId id_{};
};

// Base of everything a handle can point to.
class Object {
 public:
  Object() : handle_(HandleTable::Allocate(this)) {}
  virtual ~Object() { HandleTable::Release(handle_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  HandleId handle() const { return handle_; }

  // Objects are allocated from object pools (engine/core/object_pool.hpp), so that a world's
  // objects lie together in the order they were made.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes);
  static void* operator new(std::size_t bytes, std::align_val_t align);
  static void operator delete(void* block, std::size_t bytes, std::align_val_t align);

 private:
  HandleId handle_;
};

}  // namespace heelwell::engine
