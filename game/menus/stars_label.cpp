/*
 * Each refresh works out one number, the stars earned, and writes it to the text, the star images
 * and the background image. The number comes from the settings store for a real level, or from the
 * running GameManager when `level` is negative. Refresh runs on enable and again every LateUpdate,
 * so a result that changes while the label is visible shows without any notification.
 */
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
      .Field("stars", &StarsLabel::stars)
      .Field("fullStar", &StarsLabel::fullStar)
      .Field("emptyStar", &StarsLabel::emptyStar)
      .Check([](const StarsLabel& c, engine::CheckContext& ctx) {
        if (c.stars.empty() && !c.label && !c.GetComponent<engine::Text>())
          ctx.Missing("stars (images) or label (a Text)");
        if (!c.stars.empty() && static_cast<int>(c.stars.size()) != kMaxStars)
          ctx.Error(engine::Str("stars must hold ", kMaxStars, " images"));
        if (!c.stars.empty() && (!c.fullStar || !c.emptyStar))
          ctx.Missing("fullStar and emptyStar (the pictures of the stars)");
        // While the number of levels is unknown the upper bound is not checked; with a known count
        // of 10, levels -1 to 9 pass.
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
  int earned = 0;
  if (level >= 0) {
    earned = BestStars(world().store(), level);
  } else if (const GameManager* gm = GameManager::instance.Get()) {
    earned = gm->starsEarned;
  }
  if (engine::Text* text = label ? label.Get() : GetComponent<engine::Text>())
    text->text = StarsText(earned);
  if (stars.empty()) return;
  // Only the Image component is switched off, not this object, so LateUpdate can go on and bring
  // the background back.
  if (engine::Image* background = GetComponent<engine::Image>()) background->SetEnabled(earned > 0);
  for (size_t i = 0; i < stars.size(); ++i) {
    engine::Image* star = stars[i].Get();
    if (!star) continue;
    // With 2 earned, images 0 and 1 are full and later ones empty.
    star->sprite = static_cast<int>(i) < earned ? fullStar : emptyStar;
    if (star->gameObject().activeSelf() != (earned > 0)) star->gameObject().SetActive(earned > 0);
  }
}

}  // namespace heelwell::game
