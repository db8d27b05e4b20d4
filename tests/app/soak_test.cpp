// Many levels in a row in one game, as a long session of a player: the autoplay through the menus
// for the first ten, then the level-complete panel's "next level" and, every tenth level, the way
// back to the menu and its level button. After every scene load the world's live object count is
// reported; a scene and level visited again must not hold more objects than on its earlier visit.
// Leaks show under AddressSanitizer (tools/soak runs 100 levels there).
//
// HEELWELL_SOAK_LEVELS sets how many levels are played (default 100, at least 10).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/core/world_system.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;

constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;

struct LoadRecord {
  int load = 0;
  int scene = 0;
  int level = 0;  // "SelectedLevel" when the scene came
  size_t objects = 0;
};

// Notes the live object count at the end of every frame that carried out a scene load: the new
// scene's objects are made and started, what the old one left is gone.
class LoadProbe final : public engine::WorldSystem {
 public:
  void EndOfFrame(engine::World& world) override {
    const int loads = world.scenes().loadsCompleted();
    if (loads == seen_) return;
    seen_ = loads;
    records.push_back({loads, world.scenes().activeSceneBuildIndex(),
                       world.store().GetInt(keys::kSelectedLevel), world.ObjectCount()});
  }
  std::vector<LoadRecord> records;

 private:
  int seen_ = 0;
};

int SoakLevels() {
  const char* text = std::getenv("HEELWELL_SOAK_LEVELS");
  const int levels = text ? std::atoi(text) : 100;
  return std::max(levels, game::ReadLevelCount(heelwell::testing::TestContentDir()).count);
}

class AutoplaySoakTest : public ::testing::Test {
 protected:
  AutoplaySoakTest() {
    std::random_device rd;
    dataDir_ = fs::temp_directory_path() / ("heelwell-soak-" + std::to_string(rd()));
    fs::create_directories(dataDir_);
  }
  ~AutoplaySoakTest() override {
    game_.reset();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }

  // Frames until `done` holds, at most `frames` of them.
  // Frames until `done` holds, at most `frames` of them, with `pause` of real time after each
  // (for answers from the network).
  template <class Done>
  bool StepUntil(Done done, int frames,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    for (int i = 0; i < frames && !done(); ++i) {
      if (!game_->Frame(false)) return false;
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return done();
  }

  fs::path dataDir_;
  std::unique_ptr<GameRuntime> game_;
};

TEST_F(AutoplaySoakTest, LevelAfterLevelTheObjectCountStaysFlat) {
  const int levels = SoakLevels();
  AppOptions options;
  options.dataDir = dataDir_;
  options.seed = 7;
  std::string error;
  game_ = GameRuntime::Create(AutoplayGameOptions(options), &error);
  ASSERT_NE(game_, nullptr) << error;
  engine::World& world = game_->world();
  LoadProbe* probe = world.AddSystem(std::make_unique<LoadProbe>());

  // The cross-promotion's picture holders are made once per run, when its catalogue arrives
  // over the loopback network; they are waited for so that they do not count as growth.
  ASSERT_TRUE(StepUntil(
      [] {
        const game::CrossPromo* promo = game::CrossPromo::i.Get();
        return promo && !promo->downloadedSprites.empty();
      },
      60 * 60, std::chrono::milliseconds(1)));

  AutoplayOptions ao;
  std::FILE* quiet = std::tmpfile();
  const AutoplayReport first = PlayThrough(*game_, ao, quiet);
  std::fclose(quiet);
  ASSERT_TRUE(first.allCompleted()) << first.completed() << " of the first ten completed";

  const int levelCount = game::LevelsOf(world).count;
  for (int played = levelCount; played < levels; ++played) {
    const int level = played % levelCount;
    SCOPED_TRACE(engine::Str("level ", played, " of the session (level ", level, ")"));
    if (level == 0) {
      // From the panel of level 9 back to the menu (the first round ends there already), and
      // level 0's button there.
      if (game::GameManager* gm = game::GameManager::instance.Get()) gm->GotoMenu();
      ASSERT_TRUE(StepUntil(
          [&] {
            return world.scenes().activeSceneBuildIndex() == kMenuScene &&
                   game::MainMenuManager::instance.Get() != nullptr;
          },
          60 * 15));
      StepUntil([] { return false; }, 30);  // the menu settles, as a player looks at it
      game::MainMenuManager::instance->SelectLevel(level);
    } else {
      game::GameManager* gm = game::GameManager::instance.Get();
      ASSERT_NE(gm, nullptr);
      gm->NextLevel();
    }
    ASSERT_TRUE(StepUntil(
        [&] {
          const game::GameManager* gm = game::GameManager::instance.Get();
          return world.scenes().activeSceneBuildIndex() == kGameplayScene &&
                 !world.scenes().loadPending() && gm && gm->levelIndex == level;
        },
        60 * 30));
    const AutoplayLevel result = PlayCurrentLevel(*game_, ao);
    ASSERT_TRUE(result.completed);
    ASSERT_EQ(result.level, level);
  }

  // The report, and the check: each (scene, level) holds no more objects than at its first visit.
  std::map<std::pair<int, int>, size_t> baseline;
  std::map<std::pair<int, int>, int> visits;
  size_t most = 0, least = SIZE_MAX;
  for (const LoadRecord& r : probe->records) {
    std::printf("soak: load %d scene %d level %d objects %zu\n", r.load, r.scene, r.level,
                r.objects);
    const auto key = std::make_pair(r.scene, r.scene == kGameplayScene ? r.level : -1);
    if (++visits[key] == 1) baseline[key] = r.objects;
    if (visits[key] > 1) {
      EXPECT_LE(r.objects, baseline[key])
          << "load " << r.load << ": scene " << r.scene << " level " << r.level << " grew";
    }
    if (r.scene == kGameplayScene) {
      most = std::max(most, r.objects);
      least = std::min(least, r.objects);
    }
  }
  std::printf("soak: %d levels, %zu scene loads, gameplay scenes held %zu to %zu objects\n", levels,
              probe->records.size(), least, most);
  EXPECT_GE(probe->records.size(), static_cast<size_t>(levels));
}

}  // namespace
}  // namespace heelwell::app
