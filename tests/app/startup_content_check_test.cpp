// A damaged content file, as a player's copy of the game may have one: the game checks every
// scene and template while its splash runs and stops with every error before anyone can tap a
// level into a scene that cannot load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_heelwell.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
using testing::RunHeelwell;
using testing::ScratchDir;

constexpr char kCutTemplate[] = "templates/levels/level0_wash_mud.json";

class DamagedContent : public ::testing::Test {
 protected:
  void SetUp() override { testing::CopyContentCuttingFile(dir.path() / "content", kCutTemplate); }
  testing::HeelwellRun Run(const std::string& args) {
    return RunHeelwell(args + " --content-dir content --data-dir data", dir.path());
  }
  ScratchDir dir;
};

TEST_F(DamagedContent, StopsTheGameWhileTheSplashRunsWithEveryErrorPrinted) {
  // Frames enough for the check of every file: the splash's loading bar has not filled yet.
  const testing::HeelwellRun run = Run(
      "--headless --frames " + std::to_string(testing::SplashCheckFrames(dir.path() / "content")));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(std::string(kCutTemplate) + ": /: not valid JSON"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("level 0: back-foot task 0 is missing"), std::string::npos)
      << "the scene that holds the template: " << run.output;
  EXPECT_NE(run.output.find("heelwell: the game's content has 3 errors and the game cannot run"),
            std::string::npos)
      << run.output;
}

TEST_F(DamagedContent, TheAutoplayStopsAtTheSplashInsteadOfWaitingOnALevelThatCannotLoad) {
  const testing::HeelwellRun run = Run("--autoplay");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(kCutTemplate), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("level 0 completed"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("could not be chosen"), std::string::npos)
      << "the run got as far as the menu: " << run.output;
}

TEST_F(DamagedContent, TheFirstFrameComesBeforeTheCheck) {
  // The check takes one file a frame after the frame is shown: a one-frame run ends before it.
  const testing::HeelwellRun run = Run("--headless --frames 1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("cannot run"), std::string::npos) << run.output;
}

TEST(StartupContentCheck, TheGamesOwnContentPassesAndTheGameRunsOn) {
  ScratchDir dir;
  const testing::HeelwellRun run =
      RunHeelwell("--headless --frames 120 --data-dir data", dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("cannot run"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace heelwell::app
