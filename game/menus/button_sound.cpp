/*
 * Exposes the shared menu tap sound under the method name "ButtonTap", so an authored click can
 * call it; it keeps no state.
 */
#include "game/menus/button_sound.hpp"

#include "game/menus/menu_calls.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<ButtonSound> kRegister("ButtonSound");
}  // namespace

void ButtonSound::Describe(engine::TypeInfo<ButtonSound>& t) {
  t.Method("ButtonTap", &ButtonSound::ButtonTap);
}

void ButtonSound::ButtonTap() {
  menus::ButtonTap();
}

}  // namespace heelwell::game
