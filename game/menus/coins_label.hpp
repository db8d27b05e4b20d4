#pragma once
// The level screen's coins: the stored wallet in plain decimal, kept up to date every frame, so
// paying for time and the coins of a completed level or a rewarded ad show at once.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class CoinsLabel : public engine::Component {
 public:
  engine::Ref<engine::Text> label;  // null: the Text on this object

  static void Describe(engine::TypeInfo<CoinsLabel>& t);
  void LateUpdate() override;
};

}  // namespace heelwell::game
