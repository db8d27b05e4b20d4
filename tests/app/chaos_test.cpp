// The game on a bad day: the simulated ad network fills one load in five, fails in every way it
// knows and answers seconds late (often after the scene that asked has gone), and the
// cross-promotion server is down. Every level still completes, and the only error-level lines
// are the ad service's own start-up lines; the failures themselves are ordinary news.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/crosspromo/cross_promo_endpoints.hpp"
#include "services/http/loopback_server.hpp"
#include "support/curriculum.hpp"
#include "support/player_hands.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;

// Loads answer about a minute of play after they were asked for (the ad network counts on the
// game's own clock), a level or more after the scene that asked has gone.
constexpr char kChaosAds[] =
    "fill=0.2,latency=60,jitter=0.5,fail=network|nofill|internal,expiry=20";

// Error-level lines a run may write by design: the ad service lists its adapters at error level.
const std::regex kExpectedErrors(R"(Adapter: .+ (is initialized|not ready)\.)");

class AutoplayChaosTest : public ::testing::Test {
 protected:
  AutoplayChaosTest() {
    std::random_device rd;
    dataDir_ = fs::temp_directory_path() / ("heelwell-chaos-" + std::to_string(rd()));
    fs::create_directories(dataDir_);
  }
  ~AutoplayChaosTest() override {
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
  fs::path dataDir_;
};

TEST_F(AutoplayChaosTest, EveryLevelCompletesWithAdsFailingLateAndTheCatalogueServerDown) {
  // A server that was there a moment ago: its port now refuses every connection.
  std::string downUrl;
  {
    services::LoopbackServer gone;
    ASSERT_TRUE(gone.Start());
    downUrl = gone.Url("");
  }
  game::CrossPromoEndpoints down = game::CrossPromoEndpoints::ForServer(downUrl);

  engine::LogCapture log;
  AppOptions options;
  options.dataDir = dataDir_;
  options.ads = kChaosAds;
  options.seed = 11;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  // In place of the demo catalogue, before the cross-promotion starts in the first frame.
  game->world().SetService<game::CrossPromoEndpoints>(&down);

  const auto [report, output] = testing::PlayThroughCaught(*game, AutoplayOptions{});
  game.reset();

  EXPECT_TRUE(report.allCompleted()) << output;
  EXPECT_EQ(report.completed(), game::testing::ContentLevelCount()) << output;

  int adFailures = 0;
  for (const engine::LogRecord& r : log.Records()) {
    if (r.level == engine::LogLevel::Error) {
      EXPECT_TRUE(std::regex_match(r.message, kExpectedErrors))
          << "logged as an error: " << r.message;
    }
    if (r.message.find("failed to load") != std::string::npos) ++adFailures;
  }
  // The bad day really happened: the catalogue never came, and ads failed to load.
  EXPECT_GE(log.CountContaining("cross-promotion: the settings text did not arrive"), 1);
  EXPECT_GT(adFailures, 0);
  std::printf("chaos: %d levels completed, %d failed ad loads reported\n", report.completed(),
              adFailures);
}

}  // namespace
}  // namespace heelwell::app
