#pragma once
// Engine subsystems that take part in the frame (pointer routing, physics, rendering) register
// with the world as systems; the world calls them at their step of the frame.
namespace heelwell::engine {

class Component;
class GameObject;
class World;

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void PointerStep(World&) {}  // step 4
  virtual void PhysicsStep(World&) {}  // step 5
  virtual void EndOfFrame(World&) {}   // step 10, after the store is committed
  // A component was attached to a live (non-template) object; systems that keep registries of
  // what they serve (renderers, cameras) learn of it once here instead of searching every frame.
  virtual void ComponentAttached(Component&) {}
  // An object is about to be deleted (end of frame or scene unload); drop anything that points to
  // it or its components.
  virtual void ObjectDestroyed(GameObject&) {}
  // A component alone is about to be deleted (its object stays).
  virtual void ComponentDestroyed(Component&) {}
};

}  // namespace heelwell::engine
