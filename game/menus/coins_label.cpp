/*
 * Copies the stored coin total into a text widget on each late update, so other code only has to
 * write the store.
 */
#include "game/menus/coins_label.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<CoinsLabel> kRegister("CoinsLabel");
}  // namespace

void CoinsLabel::Describe(engine::TypeInfo<CoinsLabel>& t) {
  t.Field("label", &CoinsLabel::label).Check([](const CoinsLabel& c, engine::CheckContext& ctx) {
    if (!c.label && !c.GetComponent<engine::Text>()) ctx.Missing("label (a Text)");
  });
}

void CoinsLabel::LateUpdate() {
  // The widget is looked up anew each time, and without one the frame is skipped.
  engine::Text* text = label ? label.Get() : GetComponent<engine::Text>();
  if (text) text->text = engine::Str(world().store().GetInt(keys::kTotalCoins));
}

}  // namespace heelwell::game
