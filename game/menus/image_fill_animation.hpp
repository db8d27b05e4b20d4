#pragma once
// Animates an image's fill amount along authored keys (time in seconds of game time, fill), linear
// between them and holding the last value: the splash's loading bar.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class ImageFillAnimation : public engine::Component {
 public:
  engine::Ref<engine::Image> target;  // null: the Image on this object
  std::vector<engine::Vec2> keys;     // (time, fill amount), by rising time

  static void Describe(engine::TypeInfo<ImageFillAnimation>& t);
  void OnEnable() override;
  void Update() override;

  // The fill amount at `time` seconds into the animation.
  float FillAt(float time) const;

 private:
  void Apply();
  float time_ = 0;
};

}  // namespace heelwell::game
