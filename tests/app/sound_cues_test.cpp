// Nothing by sound alone: whenever a sound that tells the player something starts, its visual cue
// is drawn in that very frame. The game runs headless as a player meets it: levels played by the
// autoplay (tools and tasks done, the level won), and a level left alone until its time runs low
// and then out (the alert, the failure).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/procedures/done_tick.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

using Seen = std::function<bool(engine::World&)>;

const engine::RenderList& Drawn(engine::World& world) {
  return world.GetSystem<engine::RenderSystem>()->list();
}

bool TickDrawn(engine::World& world) {
  for (const engine::RenderItem& item : Drawn(world).items)
    if (item.source && item.source->name() == game::DoneTick::kObjectName && item.sprite &&
        item.sprite->name() == "icon_check" && item.color.a > 0.5f)
      return true;
  return false;
}

// The clock's figures drawn in another colour than they were authored in.
bool ClockTurnedRed(engine::World& world) {
  const game::GameManager* gm = game::GameManager::instance.Get();
  const engine::Text* label = gm ? gm->timeCounterText.Get() : nullptr;
  if (!label) return false;
  for (const engine::RenderItem& item : Drawn(world).items)
    if (item.source == &label->gameObject() && item.kind == engine::RenderItem::Kind::Text)
      return item.color.r > 0.5f && item.color.g < 0.2f && item.color.b < 0.2f;
  return false;
}

bool ObjectShown(engine::World&, const engine::Ref<engine::GameObject>& object) {
  return object.Get() && object->activeInHierarchy();
}

// Each sound that carries information, and how its cue is seen.
struct SoundCue {
  const char* clip;
  const char* cue;
  Seen seen;
};
const SoundCue kCues[] = {
    {"toolComplete", "a tick over the finished target", TickDrawn},
    {"pimplePop", "a tick over the popped blister", TickDrawn},
    {"alert", "the clock's figures in red", ClockTurnedRed},
    {"levelComplete", "the fireworks",
     [](engine::World& w) {
       const game::GameManager* gm = game::GameManager::instance.Get();
       return gm && ObjectShown(w, gm->fireworks);
     }},
    {"levelFailed", "the level-failed panel",
     [](engine::World& w) {
       const game::GameManager* gm = game::GameManager::instance.Get();
       return gm && ObjectShown(w, gm->levelFailPanel);
     }},
};

// Watches every frame: each informative sound started in the frame, and whether its cue was seen.
struct CueWatch {
  std::map<std::string, int> heard, seen;

  void Frame(GameRuntime& game) {
    engine::Mixer& mixer = game.audio().GetMixer();
    for (const engine::MixerEvent& e : mixer.Trace())
      if (e.kind == engine::MixerEvent::Kind::Started)
        for (const SoundCue& c : kCues)
          if (e.clip == c.clip) {
            ++heard[c.clip];
            if (c.seen(game.world())) ++seen[c.clip];
          }
    mixer.ClearTrace();
  }
};

// The game from its splash (which makes the sound manager) into `level`, just begun.
std::unique_ptr<GameRuntime> InLevel(const heelwell::testing::ScratchDir& dir, int level) {
  std::string error;
  std::unique_ptr<GameRuntime> game = heelwell::testing::GameInLevel(dir.path(), level, &error);
  EXPECT_NE(game, nullptr) << error;
  return game;
}

TEST(SoundCues, EveryInformativeSoundIsSeenInTheFrameItStarts) {
  CueWatch watch;
  // Tools, tasks and wins: two levels that between them finish targets with both completion
  // sounds.
  for (int level : {0, 2}) {
    heelwell::testing::ScratchDir dir("heelwell-cues");
    std::unique_ptr<GameRuntime> game = InLevel(dir, level);
    ASSERT_NE(game, nullptr);
    AutoplayOptions play;
    play.afterFrame = [&] { watch.Frame(*game); };
    ASSERT_TRUE(PlayCurrentLevel(*game, play).completed) << "level " << level;
    for (int i = 0; i < 120; ++i) {  // the level-complete sound comes after the fireworks start
      game->Frame();
      watch.Frame(*game);
    }
  }
  // The time running low, then out: the level left alone, its timeout panel's "give up" tapped.
  {
    heelwell::testing::ScratchDir dir("heelwell-cues");
    std::unique_ptr<GameRuntime> game = InLevel(dir, 0);
    ASSERT_NE(game, nullptr);
    game::GameManager* gm = game::GameManager::instance.Get();
    ASSERT_NE(gm, nullptr);
    gm->currentTime = 12;
    for (int i = 0; i < 60 * 15 && !gm->timeoutPanel->activeInHierarchy(); ++i) {
      game->Frame();
      watch.Frame(*game);
    }
    EXPECT_GT(watch.heard["alert"], 0) << "the alert as the time runs low";
    ASSERT_TRUE(gm->timeoutPanel->activeInHierarchy());
    gm->LevelFailed();  // what the timeout panel's button calls
    for (int i = 0; i < 5; ++i) {
      game->Frame();
      watch.Frame(*game);
    }
  }
  for (const SoundCue& c : kCues) {
    EXPECT_GT(watch.heard[c.clip], 0) << c.clip << " was never heard";
    EXPECT_EQ(watch.seen[c.clip], watch.heard[c.clip])
        << c.clip << " was heard " << watch.heard[c.clip] << " times, " << c.cue << " seen "
        << watch.seen[c.clip] << " times";
  }
}

TEST(SoundCues, TheClockTurnsBackWhenTimeIsAddedAboveTheLowMark) {
  heelwell::testing::ScratchDir dir("heelwell-cues");
  std::unique_ptr<GameRuntime> game = InLevel(dir, 0);
  ASSERT_NE(game, nullptr);
  game::GameManager& gm = *game::GameManager::instance.Get();
  const engine::Color authored = gm.timeCounterText->color;
  gm.currentTime = 5;
  game->Frame();
  EXPECT_TRUE(ClockTurnedRed(game->world()));
  gm.AddTime(30);
  game->Frame();
  EXPECT_FALSE(ClockTurnedRed(game->world()));
  EXPECT_EQ(gm.timeCounterText->color, authored);
}

}  // namespace
}  // namespace heelwell::app
