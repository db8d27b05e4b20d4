#pragma once
// Stars of a level: a level button's best result, or (with `level` -1, on the level-complete
// panel) the stars the running level has just earned. Refreshed whenever it is shown.
//
// Shown as pictures (`stars`, one image for each of the kMaxStars, full or empty), as a text of
// star glyphs on `label`, or both. While there is no result (a level never finished), the
// pictures (and the Image on this object, their background) are hidden and the text is empty.
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class StarsLabel : public engine::Component {
 public:
  int32_t level = -1;               // 0..9, or -1: the level just completed
  engine::Ref<engine::Text> label;  // null: the Text on this object, if any
  // One image for each star, in order; each shows `fullStar` or `emptyStar`.
  std::vector<engine::Ref<engine::Image>> stars;
  const engine::Sprite* fullStar = nullptr;
  const engine::Sprite* emptyStar = nullptr;

  static void Describe(engine::TypeInfo<StarsLabel>& t);
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Refresh();
};

}  // namespace heelwell::game
