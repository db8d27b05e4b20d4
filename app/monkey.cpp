#include "app/monkey.hpp"

#include <cstdio>
#include <memory>

#include "app/autoplay.hpp"
#include "app/autoplay/scene_view.hpp"
#include "app/autoplay/task_hand.hpp"
#include "app/game_runtime.hpp"
#include "app/recording/session_recorder.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "engine/util/random.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/state/settings_keys.hpp"
#include "services/ads/simulated_ad_network.hpp"

namespace heelwell::app {
namespace {

using engine::Vec2;

// The ad network's moods, one per run: as it ships, filling rarely and failing every way it
// knows, never filling, answering late (after the panel that asked has gone), and with no
// adapter ready.
constexpr const char* kAdProfiles[] = {
    "",
    "fill=0.3,fail=network|nofill|internal",
    "fill=0",
    "latency=8,jitter=0.5,expiry=15",
    "adapters=notready",
    "fill=1,latency=0.1,reward=1",
};

constexpr int kGameplayScene = 2;

bool Up(const engine::Ref<engine::GameObject>& object) {
  return object.Get() && object->activeInHierarchy();
}

// Notes what is on screen after a frame (MonkeyRun::seen).
void Watch(GameRuntime& game, std::set<std::string>& seen) {
  if (game.world().scenes().activeSceneBuildIndex() == 1) seen.insert("menu");
  if (const game::GameManager* gm = game::GameManager::instance.Get()) {
    if (Up(gm->pausePanel)) seen.insert("paused");
    if (Up(gm->timeoutPanel)) seen.insert("time-out");
    if (Up(gm->outOfCashPanel)) seen.insert("out of cash");
    if (Up(gm->levelFailPanel)) seen.insert("failed");
  }
  if (const game::AdsInappManager* ads = game::AdsInappManager::instance.Get())
    if (Up(ads->noAdAvailablePanel)) seen.insert("no ad");
  if (const auto ad = game.ads().CurrentOverlay()) {
    seen.insert("ad");
    if (ad->format == services::AdFormat::Rewarded) seen.insert("rewarded ad");
  }
}

class Monkey {
 public:
  Monkey(GameRuntime& game, engine::Random& random, MonkeyRun& run)
      : game_(game), world_(game.world()), random_(random), run_(run), trace_(run.trace) {}

  // Random input for `seconds` of game time (or until the game quits).
  void Burst(double seconds) {
    const double end = Now() + seconds;
    // The monkey plays in the level: once a tap has left it (for the menu), the burst is over.
    while (Now() < end && !quit_ && InLevel()) Action();
    // The finger comes off the screen and a window sent away comes back: the player returns.
    down_ = false;
    if (away_) Send(session_events::kForeground, "foreground");
    if (unfocused_) Send(session_events::kFocusGained, "focus");
    Frames(1);
  }

 private:
  double Now() const { return world_.time().time; }
  bool InLevel() const {
    return world_.scenes().activeSceneBuildIndex() == kGameplayScene &&
           !world_.scenes().loadPending();
  }

  void Frames(int n) {
    for (int i = 0; i < n && !quit_; ++i) {
      world_.pointer().screenPosition = finger_;
      world_.pointer().down = down_;
      if (!game_.Frame()) quit_ = true;
      Watch(game_, run_.seen);
    }
  }

  Vec2 AnyPixel() {
    return {random_.Range(0.0f, static_cast<float>(world_.screenWidth() - 1)),
            random_.Range(0.0f, static_cast<float>(world_.screenHeight() - 1))};
  }

  void Send(const char* event, const char* word) {
    game_.SendEvent(event);
    Note(word);
    if (event == std::string(session_events::kBackground)) away_ = true;
    if (event == std::string(session_events::kForeground)) away_ = false;
    if (event == std::string(session_events::kFocusLost)) unfocused_ = true;
    if (event == std::string(session_events::kFocusGained)) unfocused_ = false;
  }

  void Note(const char* word) {
    if (!trace_.empty()) trace_ += ' ';
    trace_ += word;
  }

  void Tap(Vec2 pixel) {
    finger_ = pixel;
    down_ = true;
    Frames(random_.Range(1, 4));
    down_ = false;
    Frames(1);
  }

  // A live button on screen, any of them (the pause panel's, the time-out's, the ad's panels,
  // a level-complete panel's next level...): a player taps what is offered.
  bool TapSomeButton() {
    view_.Gather(world_);
    if (view_.buttons.empty()) return false;
    engine::Button* button =
        view_
            .buttons[static_cast<size_t>(random_.Range(0, static_cast<int>(view_.buttons.size())))];
    // Leaving the game is not a way to get stuck in it.
    for (const engine::EventCall& call : button->onClick.calls)
      if (call.method == "Exit") return false;
    for (const engine::EventCall& call : button->onClick.calls) {
      const std::optional<Vec2> pixel = ButtonPixel(game_, call.component, call.method);
      if (!pixel) continue;
      Tap(*pixel);
      return true;
    }
    return false;
  }

  // One action, the kinds weighted by how often a player does them.
  void Action() {
    switch (random_.Range(0, 16)) {
      case 0:
      case 1:
        Note("tap");
        Tap(AnyPixel());
        break;
      case 2:
      case 3:
        Drag();
        break;
      case 4:
      case 5:
      case 6:
        if (TapSomeButton()) Note("button");
        break;
      case 7:
        game_.SendEvent(std::string(session_events::kKeyPrefix) + "Escape");
        Note("escape");
        Frames(random_.Range(1, 30));
        break;
      case 8:
        PauseAndResume();
        break;
      case 9:
        Send(unfocused_ ? session_events::kFocusGained : session_events::kFocusLost,
             unfocused_ ? "focus" : "unfocus");
        Frames(random_.Range(1, 60));
        break;
      case 10:
        Send(away_ ? session_events::kForeground : session_events::kBackground,
             away_ ? "foreground" : "background");
        Frames(random_.Range(1, 60));
        break;
      case 11:
        TimeOut();
        break;
      case 12:
      case 13:
        PlayAWhile();
        break;
      default:
        Note("wait");
        Frames(random_.Range(1, 120));
        break;
    }
  }

  // From anywhere to anywhere, at a finger's pace.
  void Drag() {
    Note("drag");
    finger_ = AnyPixel();
    down_ = true;
    const Vec2 to = AnyPixel();
    const int frames = random_.Range(5, 90);
    const Vec2 from = finger_;
    for (int i = 1; i <= frames && !quit_; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(frames);
      finger_ = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
      Frames(1);
    }
    down_ = false;
    Frames(1);
  }

  void PauseAndResume() {
    const std::optional<Vec2> pause = ButtonPixel(game_, "GameManager", "Pause");
    if (!pause) return;
    Note("pause");
    Tap(*pause);
    Frames(random_.Range(1, 120));
    if (const std::optional<Vec2> resume = ButtonPixel(game_, "GameManager", "Resume")) {
      Note("resume");
      Tap(*resume);
    }
  }

  // The player stops, the finger where it is (maybe on a tool): the level clock runs out.
  void TimeOut() {
    Note("timeout");
    const game::GameManager* gm = game::GameManager::instance.Get();
    const double wait = gm ? gm->currentTime + 1.0 : 5.0;
    Frames(static_cast<int>(std::min(wait, 200.0) / world_.fixedStep));
  }

  // A while of real play (the autoplay's hand at the tasks), broken off at any moment: what
  // follows may find a tool held, half-way to its target.
  void PlayAWhile() {
    Note("play");
    const int frames = random_.Range(10, 600);
    for (int i = 0; i < frames && !quit_ && InLevel(); ++i) {
      if (const game::GameManager* gm = game::GameManager::instance.Get()) {
        view_.Gather(world_);
        hand_.Act(view_, autoplay::CurrentTask(*gm));
      }
      Frames(1);
    }
    hand_.Idle();
  }

  GameRuntime& game_;
  engine::World& world_;
  engine::Random& random_;
  MonkeyRun& run_;
  std::string& trace_;
  autoplay::SceneView view_;
  Vec2 finger_{270, 480};
  bool down_ = false;
  autoplay::TaskHand hand_{world_, finger_, down_};
  bool away_ = false;
  bool unfocused_ = false;
  bool quit_ = false;
};

// Where a game stands, in a line: the scene, the level's task, clock and panels, an ad.
std::string Standing(GameRuntime& game) {
  std::string line = engine::Str("scene ", game.world().scenes().activeSceneBuildIndex());
  if (const game::GameManager* gm = game::GameManager::instance.Get()) {
    line += engine::Str(", level ", gm->levelIndex, ", task ", gm->taskIndex,
                        gm->switchedToFrontFoot ? " (front foot)" : "", ", clock ", gm->currentTime,
                        gm->runningTime ? " running" : " stopped");
    const std::pair<const char*, const engine::Ref<engine::GameObject>*> panels[] = {
        {"pause", &gm->pausePanel},
        {"time-out", &gm->timeoutPanel},
        {"out of cash", &gm->outOfCashPanel},
        {"failed", &gm->levelFailPanel},
        {"complete", &gm->levelCompletePanel},
        {"loading", &gm->loading}};
    for (const auto& [name, panel] : panels)
      if (Up(*panel)) line += engine::Str(", ", name, " panel up");
  }
  if (const game::AdsInappManager* ads = game::AdsInappManager::instance.Get()) {
    if (Up(ads->loadingAdPanel)) line += ", the ad's loading box up";
    if (Up(ads->noAdAvailablePanel)) line += ", the no-ad box up";
    if (ads->CoversScreen()) line += ", the ads cover the screen";
  }
  if (const auto ad = game.ads().CurrentOverlay()) line += engine::Str(", an ad up: ", ad->title);
  return line;
}

}  // namespace

MonkeyRun RunMonkey(const MonkeyOptions& options) {
  MonkeyRun run;
  run.seed = options.seed;
  engine::Random random(options.seed);
  AppOptions o;
  o.headless = true;
  o.dataDir = options.dataDir;
  o.seed = options.seed;
  o.record = options.recording;
  run.ads = kAdProfiles[random.Range(0, static_cast<int>(std::size(kAdProfiles)))];
  o.ads = run.ads;
  const int levels = game::ReadLevelCount(ContentDir(o)).count;
  run.level = random.Range(0, std::max(levels, 1));
  if (options.level) run.level = *options.level;
  o.level = run.level;
  std::unique_ptr<GameRuntime> game = GameRuntime::Create(o, &run.error);
  if (!game) return run;
  // A wallet with too few coins for more time in a third of the runs, any other in the rest.
  run.coins = random.Range(0, 3) == 0 ? random.Range(0, game::GameManager::kExtraTimePrice)
                                      : random.Range(0, 400);
  game->store().SetInt(game::keys::kTotalCoins, run.coins);
  game->store().Save();
  // Into the level by the autoplay's hands, which stop as it begins (the level is opened first).
  AutoplayOptions hands;
  hands.level = run.level;
  hands.marginSeconds = -1000;
  std::FILE* quiet = std::tmpfile();
  PlayThrough(*game, hands, quiet ? quiet : stdout);
  if (quiet) std::fclose(quiet);
  if (game->world().scenes().activeSceneBuildIndex() != kGameplayScene) {
    run.error = "the level could not be reached";
    return run;
  }
  Monkey monkey(*game, random, run);
  monkey.Burst(options.burstSeconds > 0 ? options.burstSeconds : random.Range(5.0f, 40.0f));
  AutoplayOptions finisher;
  finisher.afterFrame = [&] { Watch(*game, run.seen); };
  run.finished = FinishLevel(*game, run.level, options.finishSeconds, finisher).completed;
  if (!run.finished) run.stuck = Standing(*game);
  return run;
}

}  // namespace heelwell::app
