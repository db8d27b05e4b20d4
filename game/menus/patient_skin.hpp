#pragma once
// The chosen patient's skin tone on a default foot: when it wakes, the renderer takes the picture
// whose index is the stored "SelectedCharacter" (the same number as the body of the character
// group and the patient's card in the menu).
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/sprite.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace heelwell::game {

class PatientSkin : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> target;  // null: the SpriteRenderer on this object
  std::vector<const engine::Sprite*> sprites;  // one per patient, in character order

  static void Describe(engine::TypeInfo<PatientSkin>& t);
  void Awake() override;
};

}  // namespace heelwell::game
