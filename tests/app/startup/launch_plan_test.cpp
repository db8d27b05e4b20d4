// What a run of heelwell is, decided from its command line alone: which kind of run, and the
// options of the game it builds (the autoplay always in a headless profile of its own).
#include "app/startup/launch_plan.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/curriculum.hpp"

namespace heelwell::app {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct PlanCase {
  const char* name;
  const char* args;
  RunKind kind;
  bool noDisplay;  // the autoplay says that it stands in for a game without a display
};

class PlanOf : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanOf, TheCommandLineDecidesTheRun) {
  const PlanCase& c = GetParam();
  const LaunchPlan plan = PlanLaunch(Words(c.args));
  EXPECT_EQ(plan.kind, c.kind) << plan.refusal;
  EXPECT_EQ(plan.noDisplay, c.noDisplay);
  if (plan.kind == RunKind::kAutoplay) {
    // Its own game: headless, its own profile, ads that offer their close at once.
    EXPECT_TRUE(plan.options.headless);
    EXPECT_TRUE(plan.options.autoplay);
    EXPECT_EQ(plan.options.dataDir.filename(), "autoplay");
    EXPECT_NE(plan.options.ads.find("close=0"), std::string::npos) << plan.options.ads;
  } else if (plan.kind == RunKind::kGame) {
    EXPECT_TRUE(plan.options.dataDir.empty()) << "the player's own profile";
    EXPECT_TRUE(plan.options.ads.empty()) << "the ads as the player meets them";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlanOf,
    ::testing::Values(
        PlanCase{"Window", "", RunKind::kGame, false},
        PlanCase{"HeadlessFrames", "--headless --frames 5", RunKind::kGame, false},
        PlanCase{"HeadlessWithoutFrames", "--headless", RunKind::kAutoplay, true},
        PlanCase{"Autoplay", "--autoplay --level 3", RunKind::kAutoplay, false},
        PlanCase{"Replay", "--replay session.rec", RunKind::kReplay, false},
        PlanCase{"CheckContentBeforeAReplay", "--replay session.rec --check-content",
                 RunKind::kCheckContent, false},
        PlanCase{"HelpBeforeAll", "--check-content --autoplay --help", RunKind::kHelp, false},
        PlanCase{"Version", "--version --headless", RunKind::kVersion, false},
        PlanCase{"BadNumber", "--frames x", RunKind::kRefused, false},
        // Far beyond the content's levels: refused as any bad number is.
        PlanCase{"LevelBeyondTheContent", "--autoplay --level 999", RunKind::kRefused, false}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(PlanOf, ALevelIsCheckedAgainstTheContentsLevelList) {
  // The level just past the content's last.
  const std::string beyond = std::to_string(game::testing::ContentLevelCount());
  const std::string last = std::to_string(game::testing::ContentLevelCount() - 1);
  const LaunchPlan refused = PlanLaunch(Words("--autoplay --level " + beyond));
  EXPECT_EQ(refused.refusal,
            "option --level needs a whole number from 0 to " + last + ", not '" + beyond + "'");
  ASSERT_TRUE(refused.lastLevel.has_value());
  EXPECT_EQ(*refused.lastLevel, game::testing::ContentLevelCount() - 1);
  EXPECT_NE(Usage(refused.lastLevel)
                .find("--level N               autoplay level N only (0-" + last + ")"),
            std::string::npos);
  // A data folder named a level earlier is still read up to the bad level, as before.
  EXPECT_EQ(PlanLaunch(Words("--level -1 --frames 0")).refusal,
            "option --level needs a whole number from 0 to " + last + ", not '-1'");
  EXPECT_TRUE(PlanLaunch(Words("--autoplay --level " + last)).refusal.empty());
}

TEST(PlanOf, AWindowWithoutADisplayHandsOverToTheAutoplayOfTheSameOptions) {
  const LaunchPlan game = PlanLaunch(Words("--seed 7 --consent eea --data-dir d"));
  ASSERT_EQ(game.kind, RunKind::kGame);
  const LaunchPlan instead = AutoplayInstead(game);
  EXPECT_EQ(instead.kind, RunKind::kAutoplay);
  EXPECT_TRUE(instead.noDisplay);
  EXPECT_TRUE(instead.options.headless);
  EXPECT_EQ(instead.options.seed, 7u);
  EXPECT_EQ(instead.options.consentRegion, "eea");
  EXPECT_EQ(instead.options.dataDir, "d") << "a named data folder is kept";
}

}  // namespace
}  // namespace heelwell::app
