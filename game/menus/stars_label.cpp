#include "game/menus/stars_label.hpp"

#include "engine/core/world.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/levelplay/level_stars.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<StarsLabel> kRegister("StarsLabel");
}  // namespace

void StarsLabel::Describe(engine::TypeInfo<StarsLabel>& t) {
  t.Field("level", &StarsLabel::level)
      .Field("label", &StarsLabel::label)
      .Check([](const StarsLabel& c, engine::CheckContext& ctx) {
        if (!c.label && !c.GetComponent<engine::Text>()) ctx.Missing("label (a Text)");
        const LevelCount levels = LevelsOf(c.world());
        if (c.level < -1 || (levels.known() && c.level >= levels.count))
          ctx.Error("level is not -1 or a level number");
      });
}

void StarsLabel::OnEnable() {
  Refresh();
}

void StarsLabel::LateUpdate() {
  Refresh();
}

void StarsLabel::Refresh() {
  engine::Text* text = label ? label.Get() : GetComponent<engine::Text>();
  if (!text) return;
  int stars = 0;
  if (level >= 0) {
    stars = BestStars(world().store(), level);
  } else if (const GameManager* gm = GameManager::instance.Get()) {
    stars = gm->starsEarned;
  }
  text->text = StarsText(stars);
}

}  // namespace heelwell::game
