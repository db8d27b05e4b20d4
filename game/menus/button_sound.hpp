#pragma once
// The button tap for buttons whose handler plays none of its own (paying for time, watching an
// ad, giving up, closing a panel): authored first in such a button's click.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class ButtonSound : public engine::Component {
 public:
  static void Describe(engine::TypeInfo<ButtonSound>& t);
  // SoundManager.ButtonTap on the live sound manager.
  void ButtonTap();
};

}  // namespace heelwell::game
