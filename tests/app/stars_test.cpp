// Stars as a player sees them: a level finished through the pointer earns stars by the time left,
// the level-complete panel shows them, and the menu's level button shows the best result; in the
// drawn frame the stars are on top of what lies under them, big enough to read, the empty ones as
// plain to see as the full ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "backend/platform.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_stars.hpp"
#include "game/menus/stars_label.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

// The active StarsLabel for `level` (-1: the level-complete panel's), if one is shown.
game::StarsLabel* StarsOf(engine::World& world, int level) {
  for (engine::GameObject* root : world.RootObjects()) {
    for (game::StarsLabel* label : root->GetComponentsInChildren<game::StarsLabel>())
      if (label->level == level && label->isActiveAndEnabled()) return label;
  }
  return nullptr;
}

// How many stars of `level` are full, as the label's pictures show them; -1 when none are shown.
int FullStarsShown(engine::World& world, int level) {
  game::StarsLabel* label = StarsOf(world, level);
  if (!label) return -1;
  int full = 0, shown = 0;
  for (const engine::Ref<engine::Image>& star : label->stars) {
    if (!star || !star->isActiveAndEnabled()) continue;
    ++shown;
    if (star->sprite == label->fullStar) ++full;
  }
  return shown == 0 ? -1 : full;
}

// The stars of `level` in the drawn frame: the frame with a star and the same frame (no time
// passing) without it differ where it is drawn, full or empty, on top of what lies under it. Each
// star must change a quarter of its square or more, and be at least 20 px tall in a window 768 px
// tall.
void ExpectStarsDrawn(GameRuntime& game, int level) {
  game::StarsLabel* label = StarsOf(game.world(), level);
  ASSERT_NE(label, nullptr);
  auto capture = [&game] {
    game.Frame(true, 0.0f);
    std::optional<backend::Image> shot = game.platform().CaptureFrame();
    EXPECT_TRUE(shot);
    return shot ? *shot : backend::Image{};
  };
  const float windowHeight = static_cast<float>(game.platform().height());
  ASSERT_EQ(label->stars.size(), 3u);
  for (size_t i = 0; i < label->stars.size(); ++i) {
    engine::Image& star = *label->stars[i].Get();
    const backend::Image with = capture();
    const engine::Color color = star.color;
    star.color.a = 0;  // the label keeps it active; a clear image is not drawn
    const backend::Image without = capture();
    star.color = color;
    const engine::Rect r = heelwell::testing::WindowRectOf(game, star.gameObject());
    EXPECT_GE(r.height * 768.0f / windowHeight, 20.0f) << "star " << i + 1 << " is too small";
    int changed = 0, all = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        ++all;
        const backend::Rgba a = with.At(x, y), b = without.At(x, y);
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) >= 60) ++changed;
      }
    EXPECT_GE(changed * 4, all) << "star " << i + 1 << " of level " << level
                                << " is not seen: " << changed << " of " << all
                                << " pixels show it";
  }
}

TEST(Stars, ALevelFinishedEarnsStarsThePanelAndTheLevelButtonShowThem) {
  testing::ScratchDir dir("heelwell-stars");
  AppOptions options;
  options.dataDir = dir.path();
  options.level = 2;
  std::string error;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game, nullptr) << error;
  AutoplayOptions ao;
  ao.level = 2;
  std::FILE* out = std::tmpfile();
  const AutoplayReport report = PlayThrough(*game, ao, out);
  std::fclose(out);
  ASSERT_TRUE(report.allCompleted());
  // PlayThrough has taken the game back to the menu: the best result is on level 3's button.
  const int best = game::BestStars(game->store(), 2);
  EXPECT_GE(best, 1);
  // The level selection, as a player opens it.
  engine::World& world = game->world();
  ASSERT_TRUE(testing::TapButton(*game, "MainMenuManager", "PlayButton"));
  for (int i = 0; i < 30; ++i) game->Frame();
  EXPECT_EQ(FullStarsShown(world, 2), best);
  EXPECT_EQ(FullStarsShown(world, 3), -1) << "a level never finished shows none";
  ExpectStarsDrawn(*game, 2);
}

TEST(Stars, TheLevelCompletePanelShowsTheStarsJustEarned) {
  testing::ScratchDir dir("heelwell-stars");
  std::string error;
  std::unique_ptr<GameRuntime> game = testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  game::GameManager* level = game::GameManager::instance.Get();
  ASSERT_NE(level, nullptr);
  const game::GameManager::Level* record = level->CurrentLevel();
  ASSERT_NE(record, nullptr);
  // Finished with a fifth of the time left: one star under a quarter.
  level->currentTime = record->levelCompletionTime * 0.2f;
  level->LevelCompleted();
  for (int i = 0; i < 180; ++i) game->Frame();
  ASSERT_TRUE(level->levelCompletePanel->activeInHierarchy());
  EXPECT_EQ(level->starsEarned, 1);
  EXPECT_EQ(FullStarsShown(game->world(), -1), 1);
  EXPECT_EQ(game::BestStars(game->store(), 0), 1);
  // Above the panel's card, the two empty stars as well.
  ExpectStarsDrawn(*game, -1);
}

}  // namespace
}  // namespace heelwell::app
