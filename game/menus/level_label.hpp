#pragma once
// The level screen's level number as players count: the text of `key` in the string tables with
// the stored "SelectedLevel" + 1 in its place ("Level 1" for level 0), set when the scene starts
// (the scene is made anew for every level).
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/widgets.hpp"

namespace heelwell::game {

class LevelLabel : public engine::Component {
 public:
  engine::Ref<engine::Text> label;            // null: the Text on this object
  std::string key = "gameplay.level_number";  // a text with a place {0} for the number

  static void Describe(engine::TypeInfo<LevelLabel>& t);
  void Start() override;
};

}  // namespace heelwell::game
