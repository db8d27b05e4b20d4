/*
 * Writes the level number into a text once, in Start: the stored index, counted from 0, is raised
 * by one and formatted into the string that key names. Later changes to the stored level are not
 * followed here.
 */
#include "game/menus/level_label.hpp"

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<LevelLabel> kRegister("LevelLabel");
}  // namespace

void LevelLabel::Describe(engine::TypeInfo<LevelLabel>& t) {
  t.Field("label", &LevelLabel::label)
      .Field("key", &LevelLabel::key)
      .Check([](const LevelLabel& l, engine::CheckContext& ctx) {
        if (!l.label && !l.GetComponent<engine::Text>()) ctx.Missing("label (a Text)");
      });
}

void LevelLabel::Start() {
  // An authored label wins over the Text on this object; with neither, nothing is written, and the
  // check in Describe reports it.
  engine::Text* text = label ? label.Get() : GetComponent<engine::Text>();
  if (!text) return;
  const int64_t level = world().store().GetInt(keys::kSelectedLevel);
  text->text = world().content().strings().Format(key, {std::to_string(level + 1)});
}

}  // namespace heelwell::game
