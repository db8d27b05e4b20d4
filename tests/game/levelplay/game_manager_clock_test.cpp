// The level clock, the time-out and the ways to more time, and the coin wallet.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/gameplay_fixture.hpp"

namespace heelwell::game {
namespace {

// Steps a running level frame by frame and checks how its remaining time becomes the label, the
// time-out panel and the ways to more time. Each test starts the level first, then lets the clock
// run or presses buttons, and reads back panels, label and stored values. Coins live in the
// settings store, so tests set them there after the start and the manager works on that same
// value. The table at the end checks coin sums without running the clock.
constexpr int kNinetySecondLevel = 0;

class ClockTest : public ::testing::Test, public heelwell::testing::GameplayWorld {
 protected:
  std::string Label() { return manager().timeCounterText->text; }
  bool Active(const char* name) { return Object(name).activeSelf(); }
  // Raises the click event directly, with no pointer involved, so a button can be pressed whether
  // or not its panel is up. The named object must carry a Button.
  void Press(const char* button) { Object(button).GetComponent<engine::Button>()->onClick.Raise(); }
  int Coins() { return store().GetInt(keys::kTotalCoins); }
  // Runs the clock until the time-out panel is up.
  void RunOut() {
    // The cap of 6000 frames ends the loop if the panel never comes up, and the assertion then
    // reports it. At 60 frames a second that is 100 s, more than the level's 90.
    for (int i = 0; i < 100 * 60 && !Active("TimeoutPanel"); ++i) Step();
    ASSERT_TRUE(Active("TimeoutPanel"));
  }
};

TEST_F(ClockTest, ReadsTheWholeSecondsLeftFromTheFirstFrameDownToZero) {
  StartLevel(kNinetySecondLevel);
  EXPECT_EQ(Label(), "89") << "the first frame takes its time off before it is shown";
  StepSeconds(0.5f);
  EXPECT_EQ(Label(), "89");
  StepSeconds(1.0f);  // 1.5 s in
  EXPECT_EQ(Label(), "88");
  // 1.5 + 87.75 = 89.25 s have passed, so about 0.75 s is left; the label drops the fraction and
  // reads 0 while the time is still above zero.
  StepSeconds(87.75f);  // 89.25 s in: the last second
  EXPECT_EQ(Label(), "0");
  EXPECT_FALSE(Active("TimeoutPanel"));

  // The frame that takes the time below 0 still shows 0; the next one raises the time-out.
  while (manager().currentTime >= 0) Step();
  EXPECT_EQ(Label(), "0");
  EXPECT_FALSE(Active("TimeoutPanel"));
  Step();
  EXPECT_TRUE(Active("TimeoutPanel"));
  EXPECT_EQ(Label(), "0");

  // The time-out is raised again in every frame while the time is out.
  Object("TimeoutPanel").SetActive(false);
  Step();
  EXPECT_TRUE(Active("TimeoutPanel"));
  EXPECT_EQ(Label(), "0");
}

TEST_F(ClockTest, PausingStopsOnlyTheCountdown) {
  StartLevel(kNinetySecondLevel);
  StepSeconds(10.0f);
  Press("PauseButton");
  EXPECT_TRUE(Active("PausePanel"));
  const float before = manager().currentTime;
  const std::string label = Label();
  StepSeconds(5.0f);
  // Compared exactly, because a paused clock must not change by even one frame.
  EXPECT_EQ(manager().currentTime, before);
  EXPECT_EQ(Label(), label);
  EXPECT_EQ(world().time().timeScale, 1.0f) << "the game itself goes on";

  Press("ResumeButton");
  EXPECT_FALSE(Active("PausePanel"));
  StepSeconds(2.0f);
  EXPECT_LT(manager().currentTime, before - 1.9f);
}

TEST_F(ClockTest, ExtraTimeGrantedWhilePausedReadsSixtyUntilResumed) {
  StartLevel(kNinetySecondLevel);
  RunOut();
  Press("PauseButton");
  // The time is below zero here, so the grant must lift it and also take the panel down without
  // waiting for a frame.
  manager().AddTime(60);  // what the rewarded ad's grant calls
  EXPECT_FALSE(Active("TimeoutPanel"));
  Step();
  EXPECT_EQ(Label(), "60");
  StepSeconds(3.0f);
  EXPECT_EQ(Label(), "60");
  EXPECT_FALSE(Active("TimeoutPanel"));
  Press("ResumeButton");
  Step();
  EXPECT_EQ(Label(), "59");
}

TEST_F(ClockTest, BuyingTimeWithEnoughCoinsPaysFiftyAndSetsSixtySeconds) {
  StartLevel(kNinetySecondLevel);
  store().SetInt(keys::kTotalCoins, 120);
  RunOut();
  Press("BuyTimeButton");
  EXPECT_EQ(Coins(), 70);
  // The time had already gone below zero, so exactly 60 shows that the purchase sets the clock and
  // does not add to it.
  EXPECT_EQ(manager().currentTime, 60.0f);
  EXPECT_FALSE(Active("TimeoutPanel"));
  EXPECT_FALSE(Active("OutOfCashPanel"));
  Step();
  EXPECT_EQ(Label(), "59") << "the clock counts on in the next frame";
  EXPECT_FALSE(Active("TimeoutPanel"));
}

TEST_F(ClockTest, BuyingTimeWithoutEnoughCoinsShowsTheNotEnoughCoinsPanel) {
  StartLevel(kNinetySecondLevel);
  store().SetInt(keys::kTotalCoins, 30);
  RunOut();
  const float time = manager().currentTime;
  Press("BuyTimeButton");
  EXPECT_TRUE(Active("OutOfCashPanel"));
  EXPECT_EQ(Coins(), 30);
  EXPECT_EQ(manager().currentTime, time);
  Step();
  EXPECT_TRUE(Active("TimeoutPanel")) << "the time-out panel stays";
}

TEST_F(ClockTest, FailingWhileTheTimeIsOutLeavesBothPanelsUp) {
  StartLevel(kNinetySecondLevel);
  RunOut();
  Press("GiveUpButton");
  EXPECT_TRUE(Active("LevelFailPanel"));
  EXPECT_FALSE(Active("TimeoutPanel"));
  Step();
  EXPECT_TRUE(Active("TimeoutPanel")) << "the clock is not stopped by failing";
  EXPECT_TRUE(Active("LevelFailPanel"));
  EXPECT_EQ(LevelEvents().back(), "LevelFailed=Level0");
}

TEST_F(ClockTest, AskingForARewardStoresItsKindFirst) {
  StartLevel(kNinetySecondLevel);
  Press("WatchAdCoinsButton");
  EXPECT_EQ(store().GetString(keys::kRewardType), "Coins");
  Press("WatchAdTimeButton");
  EXPECT_EQ(store().GetString(keys::kRewardType), "Time");
}

struct WalletCase {
  const char* name;
  int32_t coins;
  int added;  // by AddCoins; 0: a payment of 50 for extra time instead
  int32_t expected;
};

// ClockTest already brings the ::testing::Test base, so only WithParamInterface is added;
// TestWithParam would bring in a second one.
class WalletTest : public ClockTest, public ::testing::WithParamInterface<WalletCase> {};

TEST_P(WalletTest, AddsAndPaysWithoutGoingBelowZeroOrWrapping) {
  const WalletCase& c = GetParam();
  StartLevel(kNinetySecondLevel);
  store().SetInt(keys::kTotalCoins, c.coins);
  if (c.added)
    manager().AddCoins(c.added);
  else
    manager().AddTimeByCoins();
  EXPECT_EQ(Coins(), c.expected);
}

// From 10 below this limit, adding 50 would go 40 too far, so the sum has to be held here instead
// of wrapping to a negative number.
constexpr int32_t kMaxCoins = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Coins, WalletTest,
    ::testing::Values(WalletCase{"FiftyForARewardedAd", 20, 50, 70},
                      WalletCase{"FortyNineRefusesAPaymentOfFifty", 49, 0, 49},
                      WalletCase{"FiftyPaysAndLeavesZero", 50, 0, 0},
                      // Near the 32-bit limit the wallet stops at the largest value.
                      WalletCase{"StopsAtTheLargestValue", kMaxCoins - 10, 50, kMaxCoins},
                      WalletCase{"StaysAtTheLargestValue", kMaxCoins, 50, kMaxCoins}),
    [](const ::testing::TestParamInfo<WalletCase>& info) { return info.param.name; });

}  // namespace
}  // namespace heelwell::game
