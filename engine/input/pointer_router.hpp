#pragma once
// Routes the primary pointer's presses and releases to the interface or to the topmost collider.
//
// Frames (step 4 of the frame, before physics and Update):
//   pointer this frame | what happens
//   went down          | the interface handler (a UiPointerHandler service) is asked first; if it
//                      | takes the press, the world hears nothing of it. Otherwise the topmost
//                      | enabled collider under the pointer is pressed: OnMouseDown to every
//                      | enabled component of its object.
//   held down          | nothing: a press that began elsewhere never picks anything up, even when
//                      | the pointer slides onto a collider.
//   went up            | the owner of the press hears of it wherever the pointer is now: the
//                      | interface handler's PointerUp, or OnMouseUp to every enabled component of
//                      | the pressed object (also when that object was deactivated meanwhile, so
//                      | a held tool is never left held; not when it was destroyed).
// Topmost: the higher sorting order of the SpriteRenderer on the collider's object or its nearest
// ancestor that has one (0 if none), then the smaller world z (nearer the camera), then the
// collider switched on last.
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/world_system.hpp"

namespace heelwell::engine {

class Collider2D;
class GameObject;

class PointerRouter : public WorldSystem {
 public:
  void PointerStep(World& world) override;

  // The topmost enabled collider at a world point, or null.
  static Collider2D* TopmostAt(World& world, Vec2 point);
  // The object the current press began on, if the world (not the interface) has it.
  GameObject* pressedObject() const { return pressed_.Get(); }
  bool interfaceHasPress() const { return interfacePress_; }

 private:
  Ref<GameObject> pressed_;
  bool interfacePress_ = false;
};

// Adds the pointer router and the physics system it asks for colliders. Safe to call twice.
PointerRouter& InstallInput(World& world);

}  // namespace heelwell::engine
