// The order in which the running game's services hear each move of its one clock. A recorded
// session replays only if every run delivers in the same order, so a change to it is a change to
// what a replay sees and must be made here on purpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_runtime.hpp"
#include "services/timing/service_clock.hpp"
#include "support/headless_game.hpp"

namespace heelwell::app {
namespace {

TEST(ClockJoins, TheGamesServicesHearTheClockInTheJoinListsOrder) {
  testing::HeadlessGame game;
  ASSERT_TRUE(game.made()) << game.error();
  game.Play(0.5);
  EXPECT_EQ(game->serviceClock().ListenerNames(),
            (std::vector<std::string>{"http", "ads", "consent", "analytics", "image loader"}));
}

}  // namespace
}  // namespace heelwell::app
