#pragma once
// Something with a colour that animations can drive (sprite renderers, interface images, texts).
#include "engine/core/math.hpp"

namespace heelwell::engine {

class ColorTarget {
 public:
  virtual ~ColorTarget() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(Color color) = 0;
};

}  // namespace heelwell::engine
