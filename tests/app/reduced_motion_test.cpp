// Reduced motion as a player meets it: the setting (or, without one, the system's wish) calms the
// game, and nothing on screen flashes: the drawn frames of a whole level, from the splash to the
// menu again, never change the screen's mean brightness sharply more than three times a second.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "backend/images/image.hpp"
#include "backend/platform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/store/settings_store.hpp"
#include "game/state/access_settings.hpp"
#include "game/state/settings_keys.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// A sharp change: a tenth of the whole range of brightness from one frame to the next.
constexpr double kFlashStep = 0.10;
constexpr int kFramesPerSecond = 60;
constexpr int kMaxFlashesPerSecond = 3;

// The mean relative luminance of a drawn frame (0 black .. 1 white), every fourth pixel.
double MeanLuminance(const backend::Image& frame) {
  auto linear = [](uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + 3 < frame.rgba.size(); i += 16) {
    sum += 0.2126 * linear(frame.rgba[i]) + 0.7152 * linear(frame.rgba[i + 1]) +
           0.0722 * linear(frame.rgba[i + 2]);
    ++n;
  }
  return n ? sum / static_cast<double>(n) : 0;
}

struct FlashWatch {
  std::optional<double> last;
  std::deque<int> flashes;  // frame numbers of the sharp changes in the last second
  int frame = 0;
  int worstSecond = 0;
  int worstAt = 0;

  void See(double luminance) {
    ++frame;
    if (last && std::abs(luminance - *last) > kFlashStep) flashes.push_back(frame);
    last = luminance;
    while (!flashes.empty() && flashes.front() <= frame - kFramesPerSecond) flashes.pop_front();
    if (static_cast<int>(flashes.size()) > worstSecond) {
      worstSecond = static_cast<int>(flashes.size());
      worstAt = frame;
    }
  }
};

struct MotionCase {
  const char* name;
  bool reduced;
};

class NoFlashes : public ::testing::TestWithParam<MotionCase> {};

TEST_P(NoFlashes, ALevelFromTheSplashBackToTheMenuNeverFlashesMoreThanThreeTimesASecond) {
  testing::ScratchDir dir("heelwell-motion");
  AppOptions options;
  options.dataDir = dir.path();
  options.level = 0;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  game->store().SetInt(game::keys::kReducedMotion, GetParam().reduced ? 1 : 0);
  game->store().Save();
  FlashWatch watch;
  AutoplayOptions ao;
  ao.level = 0;
  ao.afterFrame = [&] {
    EXPECT_EQ(game->world().reducedMotion, GetParam().reduced);
    game->platform().Render(game->world().GetSystem<engine::RenderSystem>()->list());
    if (std::optional<backend::Image> shot = game->platform().CaptureFrame())
      watch.See(MeanLuminance(*shot));
  };
  std::FILE* out = std::tmpfile();
  const AutoplayReport report = PlayThrough(*game, ao, out);
  std::fclose(out);
  EXPECT_TRUE(report.allCompleted());
  EXPECT_GT(watch.frame, 600) << "the frames of a whole level were looked at";
  EXPECT_LE(watch.worstSecond, kMaxFlashesPerSecond)
      << "sharp changes of brightness in the second up to frame " << watch.worstAt;
}

INSTANTIATE_TEST_SUITE_P(Motion, NoFlashes,
                         ::testing::Values(MotionCase{"Reduced", true}, MotionCase{"Full", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a choice of the player's the system's wish holds; a stored choice wins over it.
TEST(ReducedMotion, FollowsTheSystemUntilThePlayerChooses) {
  testing::ScratchDir dir("heelwell-motion");
  AppOptions options;
  options.dataDir = dir.path();
  std::string error;
  game::access::SetSystemPrefersReducedMotion(true);
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  EXPECT_TRUE(game->world().reducedMotion) << "the system's wish";
  game->store().SetInt(game::keys::kReducedMotion, 0);
  game->Frame();
  EXPECT_FALSE(game->world().reducedMotion) << "the player's choice, from the end of the frame on";
  game::access::SetSystemPrefersReducedMotion(false);
  game->store().SetInt(game::keys::kReducedMotion, 1);
  game->Frame();
  EXPECT_TRUE(game->world().reducedMotion);
}

}  // namespace
}  // namespace heelwell::app
