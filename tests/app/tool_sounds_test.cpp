// Every tool is heard while it works: each of the ten levels played with the autoplay's hands in
// the game as it runs headless, noting which sounds start while each task is the current one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/state/settings_keys.hpp"
#include "support/headless_game.hpp"

namespace heelwell::app {
namespace {

using Heard = std::map<std::string, std::set<std::string>>;  // task -> clips

struct LevelSounds {
  int level;
  // Each task (by its object's name) and the sounds its tools make as they work on their targets.
  std::map<std::string, std::set<std::string>> tasks;
};

void PrintTo(const LevelSounds& c, std::ostream* os) {
  *os << "level " << c.level;
}

const LevelSounds kLevels[] = {
    {0, {{"Level0WashMud", {"shower"}}, {"Level0PopBlisters", {"pimplePop"}}}},
    {1,
     {{"Level1Wash", {"shower"}},
      {"Level1Splinters", {"toolPick", "metalSound"}},
      {"Level1Bandages", {"splat"}}}},
    {2,
     {{"Level2FindThorn", {"scan", "metalSound"}},
      {"Level2Disinfect", {"perfumeSpray"}},
      {"Level2Bandage", {"splat"}}}},
    {3,
     {{"Level3CleanBlood", {"shower"}},
      {"Level3StitchCut", {"stitch", "scratch"}},
      {"Level3SpongeDirt", {"scratch"}}}},
    {4,
     {{"Level4TrimNail", {"footOpen", "cut", "metalSound"}},
      {"Level4Laser", {"laser"}},
      {"Level4Swab", {"earBudTool"}}}},
    {5,
     {{"Level5FixBone", {"cut", "metalSound", "drill", "boneFix"}},
      {"Level5CloseSkin", {"stitch", "perfumeSpray"}},
      {"Level5Bandage", {"splat"}}}},
    {6,
     {{"Level6Clean", {"shower"}},
      {"Level6JoinVein", {"splat"}},
      {"Level6Stitch", {"stitch", "scratch"}},
      {"Level6Warts", {"pimplePop"}},
      {"Level6CoolingMist", {"perfumeSpray"}}}},
    {7,
     {{"Level7Potion", {"bubbleSound", "dropper"}},
      {"Level7Wash", {"shower"}},
      {"Level7MassageOil", {"scratch"}}}},
    {8, {{"SpaWash", {"shower"}}, {"SpaPolish", {"scratch", "whoosh"}}}},
    {9,
     {{"Level9Wash", {"shower"}},
      {"Level9Splinters", {"metalSound"}},
      {"Level9CutAndStitch", {"cut", "stitch", "scratch"}},
      {"Level9Bandages", {"splat"}},
      {"Level9Blisters", {"pimplePop"}},
      {"Level9FindThorn", {"scan", "metalSound"}},
      {"Level9Potion", {"bubbleSound", "dropper"}}}},
};

// The current task's object name, or empty between tasks.
std::string CurrentTask() {
  const game::GameManager* gm = game::GameManager::instance.Get();
  if (!gm) return {};
  const auto& list =
      gm->switchedToFrontFoot ? gm->currentTasksListFrontFoot : gm->currentTasksListBackFoot;
  if (gm->taskIndex < 0 || static_cast<size_t>(gm->taskIndex) >= list.size()) return {};
  const engine::GameObject* task = list[static_cast<size_t>(gm->taskIndex)].Get();
  return task ? task->name() : std::string();
}

class EachLevelsTools : public ::testing::TestWithParam<LevelSounds> {};

TEST_P(EachLevelsTools, AreHeardWhileTheyWorkOnTheirTargets) {
  const LevelSounds& c = GetParam();
  AppOptions options;
  options.dataDir = "set by the game below";
  heelwell::testing::HeadlessGame game(AutoplayGameOptions(options));
  ASSERT_TRUE(game.made()) << game.error();
  game->store().SetInt(game::keys::kUnlockedLevels, game::LevelsOf(game->world()).count - 1);
  game->store().SetInt(game::keys::kSelectedLevel, c.level);
  game->world().scenes().LoadScene(2);

  engine::Mixer& mixer = game->audio().GetMixer();
  Heard heard;
  std::string before;  // the task at the start of the frame: a task's last sound may come in the
                       // frame that hands over to the next one
  AutoplayOptions play;
  play.afterFrame = [&] {
    const std::string task = CurrentTask();
    for (const engine::MixerEvent& e : mixer.Trace())
      if (e.kind == engine::MixerEvent::Kind::Started)
        for (const std::string& t : {before, task})
          if (!t.empty()) heard[t].insert(e.clip);
    mixer.ClearTrace();
    before = task;
  };
  const AutoplayLevel played = PlayCurrentLevel(game.game(), play);
  ASSERT_TRUE(played.completed) << "level " << c.level << " was not completed";

  for (const auto& [task, sounds] : c.tasks)
    for (const std::string& sound : sounds)
      EXPECT_TRUE(heard[task].count(sound))
          << task << " worked without its '" << sound
          << "' being heard; heard: " << ::testing::PrintToString(heard[task]);
  for (const auto& [task, sounds] : heard)
    EXPECT_TRUE(c.tasks.count(task)) << "an unexpected task " << task;
}

INSTANTIATE_TEST_SUITE_P(Levels, EachLevelsTools, ::testing::ValuesIn(kLevels),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level);
                         });

}  // namespace
}  // namespace heelwell::app
