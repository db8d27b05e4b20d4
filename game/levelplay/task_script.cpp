/*
 * Sets the first look of one task object when it awakes: `selectFootType` decides whether its
 * artwork and tool are shown and whether the level's default feet are hidden. The feet belong to
 * the GameManager and are reached through its `instance`; the tool is later switched on by
 * GameManager::GetTask when the task's turn comes.
 */
#include "game/levelplay/task_script.hpp"

#include "engine/util/log.hpp"
#include "game/levelplay/game_manager.hpp"

namespace heelwell::game {

using engine::GameObject;

namespace {

const engine::Registrar<TaskScript> kRegister("TaskScript");

// The sequencer shows `toolData` and the front-foot set-up shows `footData`, so both must be
// parts of the task object itself.
void CheckPart(const TaskScript& task, const char* field, const engine::Ref<GameObject>& part,
               engine::CheckContext& ctx) {
  const GameObject* go = part.Get();
  if (!go) {
    // The first letter is enough to tell `footData` from `toolData`, the only two names passed in.
    ctx.Missing(
        engine::Str(field, " (the task's ", field[0] == 'f' ? "artwork on the foot" : "tool", ")"));
    return;
  }
  const GameObject& self = task.gameObject();
  // The task object itself is accepted as a part, as well as anything below it.
  if (go != &self && !go->IsDescendantOf(self))
    ctx.Error(engine::Str(field, " '", go->name(), "' is not part of the task object '",
                          self.name(), "'"));
}

}  // namespace

const engine::EnumDesc& DescribeEnum(TaskScript::TaskFootType*) {
  static const engine::EnumDesc d{
      "TaskFootType", {{"Default", 0}, {"DisableDefaultFeet", 1}, {"KeepAllEnabled", 2}}};
  return d;
}

void TaskScript::Describe(engine::TypeInfo<TaskScript>& t) {
  t.Field("selectFootType", &TaskScript::selectFootType)
      .Field("footData", &TaskScript::footData)
      .Field("toolData", &TaskScript::toolData)
      .Check([](const TaskScript& task, engine::CheckContext& ctx) {
        CheckPart(task, "footData", task.footData, ctx);
        CheckPart(task, "toolData", task.toolData, ctx);
      });
}

void TaskScript::Awake() {
  switch (selectFootType) {
    case TaskFootType::Default:
      if (GameObject* foot = footData.Get()) foot->SetActive(true);
      // Stays hidden until GetTask reaches this task.
      if (GameObject* tool = toolData.Get()) tool->SetActive(false);
      break;
    case TaskFootType::DisableDefaultFeet:
      // The task's own artwork and tool keep the state they were authored with.
      HideDefaultFeet();
      break;
    case TaskFootType::KeepAllEnabled:
      if (GameObject* foot = footData.Get()) foot->SetActive(true);
      // The tool shows from the start instead of waiting for its turn.
      if (GameObject* tool = toolData.Get()) tool->SetActive(true);
      HideDefaultFeet();
      break;
    default:  // a number without a name has no effect
      break;
  }
}

void TaskScript::HideDefaultFeet() {
  // GameManager sets `instance` in Awake and builds tasks from Start, so the tasks it creates find
  // it set.
  GameManager* manager = GameManager::instance.Get();
  if (!manager) {
    engine::Log::Warning("TaskScript: no level controller, the default feet stay as they are");
    return;
  }
  if (GameObject* front = manager->FrontFoot.Get()) front->SetActive(false);
  if (GameObject* back = manager->BackFoot.Get()) back->SetActive(false);
}

}  // namespace heelwell::game
