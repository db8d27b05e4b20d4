#pragma once
// Stars on a label: a level button's best result, or (with `level` -1, on the level-complete
// panel) the stars the running level has just earned. Refreshed whenever the label is shown.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class StarsLabel : public engine::Component {
 public:
  int32_t level = -1;               // 0..9, or -1: the level just completed
  engine::Ref<engine::Text> label;  // null: the Text on this object

  static void Describe(engine::TypeInfo<StarsLabel>& t);
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Refresh();
};

}  // namespace heelwell::game
