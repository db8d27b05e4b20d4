#pragma once
// The component on the root of every task template: sets the task object up when it is created.
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

// A task object carries its artwork on the foot (`footData`) and its tool or tools (`toolData`).
// The foot type is applied once, in Awake: at once for an instance of an active template, at
// first activation for an inactive one (a front-foot task: at the switch to the front foot).
class TaskScript : public engine::Component {
 public:
  enum class TaskFootType {
    Default = 0,             // artwork shown, tool hidden until the task's turn
    DisableDefaultFeet = 1,  // hides the level's default feet; artwork and tool stay as authored
    KeepAllEnabled = 2,      // artwork and tool shown at once; hides the default feet
  };

  TaskFootType selectFootType = TaskFootType::Default;
  engine::Ref<engine::GameObject> footData;
  engine::Ref<engine::GameObject> toolData;

  static void Describe(engine::TypeInfo<TaskScript>& t);
  void Awake() override;

 private:
  static void HideDefaultFeet();
};

const engine::EnumDesc& DescribeEnum(TaskScript::TaskFootType*);

}  // namespace heelwell::game
