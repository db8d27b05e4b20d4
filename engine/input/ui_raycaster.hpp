#pragma once
// The interface's part in pointer routing: the pointer router asks it first, so that an open
// panel takes a press before the world below it does.
#include "engine/core/math.hpp"

namespace heelwell::engine {

class World;

class UiPointerHandler {
 public:
  virtual ~UiPointerHandler() = default;
  // A press went down at this window pixel; true if an interface raycast target took it.
  virtual bool PointerDown(World& world, Vec2 screenPixel) = 0;
  // The press that the interface took was released at this pixel.
  virtual void PointerUp(World& world, Vec2 screenPixel) = 0;
};

}  // namespace heelwell::engine
