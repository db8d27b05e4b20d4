/*
 * Swaps a renderer's picture once, in Awake, for the one the stored patient number selects. The
 * content check wants one picture per patient, and Awake still guards the index, because the
 * number comes from the settings store.
 */
#include "game/menus/patient_skin.hpp"

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<PatientSkin> kRegister("PatientSkin");
}  // namespace

void PatientSkin::Describe(engine::TypeInfo<PatientSkin>& t) {
  t.Field("target", &PatientSkin::target)
      .Field("sprites", &PatientSkin::sprites)
      .Check([](const PatientSkin& s, engine::CheckContext& ctx) {
        if (!s.target && !s.GetComponent<engine::SpriteRenderer>())
          ctx.Missing("target (a SpriteRenderer)");
        if (s.sprites.size() != static_cast<size_t>(keys::kCharacterCount))
          ctx.Error(engine::Str("sprites must hold one picture for each of the ",
                                keys::kCharacterCount, " patients (it holds ", s.sprites.size(),
                                ")"));
      });
}

void PatientSkin::Awake() {
  engine::SpriteRenderer* renderer = target ? target.Get() : GetComponent<engine::SpriteRenderer>();
  if (!renderer) return;
  const int character = world().store().GetInt(keys::kSelectedCharacter);
  // The range test comes first, since a negative number cast to size_t would index far outside the
  // list. With three pictures, 0 to 2 pass and 3 is refused; an empty entry counts as no picture.
  if (character < 0 || character >= static_cast<int>(sprites.size()) ||
      !sprites[static_cast<size_t>(character)]) {
    engine::Log::Warning(engine::Str("PatientSkin: no picture for character ", character,
                                     "; the authored one stays"));
    return;
  }
  // A patient chosen later does not change this renderer, as the store is read only on waking.
  renderer->sprite = sprites[static_cast<size_t>(character)];
}

}  // namespace heelwell::game
