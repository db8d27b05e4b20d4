// Levels are content only: an eleventh level made of a task template, an entry in the gameplay
// scene's level list and a level button in the menu is checked, chosen and played through by the
// autoplay like the shipped ten, with no change to the program; content whose level buttons and
// level list disagree is refused by --check-content and by the check that runs under the splash.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/levelplay/level_stars.hpp"
#include "game/state/settings_keys.hpp"
#include "support/curriculum.hpp"
#include "support/extra_level.hpp"
#include "support/run_heelwell.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using testing::ScratchDir;

std::string Read(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
  return text;
}

TEST(AddedLevel, AnEleventhLevelOfContentAloneIsCheckedChosenAndPlayedThrough) {
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  const int level = testing::CopyContentWithOneMoreLevel(content);
  ASSERT_EQ(level, game::testing::ContentLevelCount());
  EXPECT_EQ(game::ReadLevelCount(content).count, level + 1);
  const std::string number = std::to_string(level);

  const testing::HeelwellRun check =
      testing::RunHeelwell("--check-content --content-dir content", dir.path());
  EXPECT_EQ(check.exitCode, 0) << check.output;

  AppOptions options;
  options.contentDir = content;
  options.dataDir = dir.path() / "data";
  options.level = level;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  AutoplayOptions ao;
  ao.level = level;
  std::FILE* out = std::tmpfile();
  const AutoplayReport report = PlayThrough(*game, ao, out);
  const std::string output = Read(out);
  std::fclose(out);
  ASSERT_TRUE(report.allCompleted()) << output;
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_EQ(report.levels[0].level, level);
  EXPECT_NE(output.find("level " + number + " completed in "), std::string::npos) << output;

  // The store's level numbers follow the list: the last level stays unlocked as the last, its
  // stars are kept, and the level before it leads on to it.
  engine::SettingsStore& store = game->store();
  EXPECT_EQ(store.GetInt(keys::kUnlockedLevels), level);
  EXPECT_GE(game::BestStars(store, level), 1);
  store.SetInt(keys::kSelectedLevel, level - 1);
  game->world().scenes().LoadScene(game::kGameplaySceneIndex);
  for (int frame = 0; frame < 10 && !game::GameManager::instance; ++frame) game->Frame();
  game::GameManager* gm = game::GameManager::instance.Get();
  ASSERT_NE(gm, nullptr);
  gm->NextLevel();
  EXPECT_EQ(store.GetInt(keys::kSelectedLevel), level);
  gm->NextLevel();
  EXPECT_EQ(store.GetInt(keys::kSelectedLevel), 0) << "after the last level comes the first";
}

// The command line follows the content too: --level takes the new level, and the help says so.
TEST(AddedLevel, TheCommandLineTakesTheNewLevel) {
  ScratchDir dir;
  const std::string added =
      std::to_string(testing::CopyContentWithOneMoreLevel(dir.path() / "content"));
  const std::string beyond = std::to_string(game::testing::ContentLevelCount() + 1);
  const testing::HeelwellRun help =
      testing::RunHeelwell("--help --content-dir content", dir.path());
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_NE(help.output.find("autoplay level N only (0-" + added + ")"), std::string::npos)
      << help.output;
  const testing::HeelwellRun refused = testing::RunHeelwell(
      "--autoplay --level " + beyond + " --content-dir content --data-dir data", dir.path());
  EXPECT_EQ(refused.exitCode, 2) << refused.output;
  EXPECT_NE(refused.output.find("--level needs a whole number from 0 to " + added + ", not '" +
                                beyond + "'"),
            std::string::npos)
      << refused.output;
  const testing::HeelwellRun run = testing::RunHeelwell(
      "--autoplay --level " + added + " --content-dir content --data-dir data", dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("level " + added + " completed in "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("autoplay: 1/1 levels completed"), std::string::npos) << run.output;
}

struct MismatchCase {
  const char* name;
  testing::ExtraLevelParts parts;
};

// The menu's finding: one button fewer or more than the gameplay scene's levels.
std::string Finding(const testing::ExtraLevelParts& parts) {
  const int shipped = game::testing::ContentLevelCount();
  const int levels = parts.levelEntry ? shipped + 1 : shipped;
  const int buttons = parts.menuButton ? shipped + 1 : shipped;
  return "levelButtons must hold one button for each of the " + std::to_string(levels) +
         " levels of the gameplay scene (it holds " + std::to_string(buttons) + ")";
}

class LevelButtonsAndLevelList : public ::testing::TestWithParam<MismatchCase> {
 protected:
  void SetUp() override {
    testing::CopyContentWithOneMoreLevel(dir.path() / "content", GetParam().parts);
  }
  testing::HeelwellRun Run(const std::string& args) {
    return testing::RunHeelwell(args + " --content-dir content --data-dir data", dir.path());
  }
  ScratchDir dir;
};

TEST_P(LevelButtonsAndLevelList, ThatDisagreeAreAContentErrorOfTheMenu) {
  const testing::HeelwellRun check = Run("--check-content");
  EXPECT_EQ(check.exitCode, 1) << check.output;
  EXPECT_NE(check.output.find("scenes/menu.json"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find(Finding(GetParam().parts)), std::string::npos) << check.output;
  // The same under the splash: the game stops before a level button can lead nowhere.
  const testing::HeelwellRun run = Run(
      "--headless --frames " + std::to_string(testing::SplashCheckFrames(dir.path() / "content")));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(Finding(GetParam().parts)), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the game cannot run"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Mismatch, LevelButtonsAndLevelList,
                         ::testing::Values(MismatchCase{"ALevelWithoutAButton",
                                                        {.levelEntry = true, .menuButton = false}},
                                           MismatchCase{"AButtonWithoutALevel",
                                                        {.levelEntry = false, .menuButton = true}}),
                         [](const ::testing::TestParamInfo<MismatchCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace heelwell::app
