#include "app/autoplay.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <variant>

#include "app/autoplay/scene_view.hpp"
#include "app/autoplay/screen_spots.hpp"
#include "app/autoplay/task_hand.hpp"
#include "app/game_runtime.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/consent_form_overlay.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/menus/splash_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "services/consent/consent_facility.hpp"

namespace heelwell::app {

int AutoplayReport::completed() const {
  return static_cast<int>(std::count_if(levels.begin(), levels.end(),
                                        [](const AutoplayLevel& l) { return l.completed; }));
}

namespace {

using autoplay::SceneView;
using autoplay::Usable;
using engine::GameObject;
using engine::Vec2;
using engine::World;

constexpr int kSplashScene = 0;
constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;

// The level's picture: a tool this many frames at work on a target.
constexpr int kShotAfterContactFrames = 24;

// Phase bounds in game seconds.
constexpr double kSplashSeconds = 30;
constexpr double kMenuSeconds = 40;
constexpr double kSceneLoadSeconds = 15;
constexpr double kLeaveSeconds = 20;

class Driver {
 public:
  Driver(GameRuntime& game, const AutoplayOptions& options, std::FILE* out)
      : game_(game),
        world_(game.world()),
        options_(options),
        out_(out),
        hand_(world_, finger_, down_) {
    if (options.tapMode) {
      game.store().SetInt(game::keys::kTapMode, 1);
      game.store().Save();
    }
  }

  // The run, a step at a time: the splash, then one level a step; false once it is over.
  bool RunStep();
  const AutoplayReport& report() const { return report_; }
  AutoplayLevel RunCurrentLevel();
  AutoplayLevel Finish(int level, double seconds);
  std::optional<Vec2> PixelOf(std::string_view component, std::string_view method,
                              std::optional<int> arg) {
    engine::Button* button = FindButton(component, method, arg);
    return button ? ButtonPixel(*button) : std::nullopt;
  }

 private:
  // ---- frames and the finger
  bool Step();
  double Now() const { return world_.time().time; }
  // Steps until `done` holds; false when the game time bound (or its frame bound) ran out.
  template <class Done>
  bool Until(Done done, double seconds);
  bool AdShown() const { return game_.ads().CurrentOverlay().has_value(); }
  // Something over the game takes every press: a full-screen ad (left to close itself) or the
  // consent form (answered; it may come up at any moment after the splash asked for it).
  bool Covered();
  bool Tap(Vec2 pixel);
  bool TapButton(engine::Button& button);

  // ---- what is on screen
  engine::Button* FindButton(std::string_view component, std::string_view method,
                             std::optional<int> arg = std::nullopt);
  Vec2 CanvasToScreen(Vec2 canvasPixel);
  // The window pixel at the centre of `button`, if a press there would reach it.
  std::optional<Vec2> ButtonPixel(engine::Button& button);

  // ---- phases
  bool PassSplash();
  // The splash's tap took effect (its loading panel is up, or the menu is on its way).
  bool SplashTapped();
  // A level button's tap took effect (the menu's loading panel is up, or the level is on its way).
  bool LevelChosen() const;
  bool AnswerConsent();
  bool ChooseLevel(int level);
  AutoplayLevel PlayLevel(int level);
  bool LeaveLevel();
  // The run is over: the summary line. Returns false, for RunStep.
  bool End();
  void Shot(const std::string& name);

  // ---- a level's tasks
  void Act(game::GameManager& gm);
  // Taps the first answer to a panel of the level that is on screen and has not been tried too
  // often in a row; false when none is.
  bool AnswerPanel();

  GameRuntime& game_;
  World& world_;
  AutoplayOptions options_;
  std::FILE* out_;
  SceneView view_;

  Vec2 finger_{270, 480};
  bool down_ = false;
  autoplay::TaskHand hand_;

  AutoplayReport report_;
  int next_ = -1;  // the level the next step plays; -1 before the splash, past last_ when over
  int last_ = 0;   // the last level of the run
  bool menuShot_ = false;
  bool levelsShot_ = false;
  int shotQuality_ = 0;  // 0 none yet, 1 of the first task, 2 of a later one
  bool quit_ = false;
  std::vector<int> answerTries_;  // per answer of AnswerPanel, taps since the level last ran on
  int framesWithoutPanel_ = 0;
};

// ---- frames and the finger ----------------------------------------------------------------------

bool Driver::Step() {
  if (quit_) return false;
  if (options_.finger) {
    options_.finger(finger_, down_);
  } else {
    engine::PointerInput& pointer = world_.pointer();
    pointer.screenPosition = finger_;
    pointer.down = down_;
  }
  // The fixed step in a window too (the page's autoplay), so the run is the same anywhere.
  if (!game_.Frame(false, world_.fixedStep)) quit_ = true;
  if (options_.afterFrame) options_.afterFrame();
  return !quit_;
}

template <class Done>
bool Driver::Until(Done done, double seconds) {
  const double end = Now() + seconds;
  // A frame bound as well, should the game clock stand still.
  const uint64_t frames = static_cast<uint64_t>(seconds / world_.fixedStep) * 2 + 600;
  for (uint64_t i = 0; i < frames; ++i) {
    if (done()) return true;
    if (Now() > end || !Step()) return false;
  }
  return done();
}

bool Driver::Tap(Vec2 pixel) {
  finger_ = pixel;
  down_ = true;
  if (!Step()) return false;
  down_ = false;
  return Step();
}

bool Driver::TapButton(engine::Button& button) {
  const std::optional<Vec2> pixel = ButtonPixel(button);
  if (!pixel) return false;
  return Tap(*pixel);
}

// ---- what is on screen --------------------------------------------------------------------------

engine::Button* Driver::FindButton(std::string_view component, std::string_view method,
                                   std::optional<int> arg) {
  view_.Gather(world_);
  for (engine::Button* b : view_.buttons)
    for (const engine::EventCall& call : b->onClick.calls) {
      if (call.component != component || call.method != method) continue;
      if (arg) {
        const int32_t* value = std::get_if<int32_t>(&call.arg);
        if (!value || *value != *arg) continue;
      }
      return b;
    }
  return nullptr;
}

Vec2 Driver::CanvasToScreen(Vec2 canvasPixel) {
  auto* render = world_.GetSystem<engine::RenderSystem>();
  const Vec2 canvas = render ? render->list().canvasSize : Vec2{1080, 1920};
  const engine::Camera* camera = render ? render->MainCamera() : nullptr;
  const engine::Rect view =
      engine::Camera::Letterbox(world_.screenWidth(), world_.screenHeight(),
                                camera ? camera->aspect : engine::Camera::kAspect);
  return {view.x + canvasPixel.x * view.width / canvas.x,
          view.y + canvasPixel.y * view.height / canvas.y};
}

std::optional<Vec2> Driver::ButtonPixel(engine::Button& button) {
  auto* render = world_.GetSystem<engine::RenderSystem>();
  auto* ui = world_.GetSystem<engine::UiSystem>();
  if (!render || !ui) return std::nullopt;
  const Vec2 canvas = render->list().canvasSize;
  const engine::Rect r = engine::CanvasLayout::PlacementOf(button.gameObject(), canvas).rect;
  const Vec2 pixel = CanvasToScreen({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
  // Only a press that the button itself would take: nothing drawn above it there.
  engine::Graphic* hit = ui->Raycast(world_, pixel);
  for (GameObject* go = hit ? &hit->gameObject() : nullptr; go; go = go->parent()) {
    engine::Button* owner = go->GetComponent<engine::Button>();
    if (owner && owner->isActiveAndEnabled()) {
      if (owner == &button) return pixel;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void Driver::Shot(const std::string& name) {
  if (options_.screenshotDir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(options_.screenshotDir, ec);
  game_.ScreenshotLater(options_.screenshotDir / (name + ".png"));
}

// ---- phases -------------------------------------------------------------------------------------

bool Driver::AnswerConsent() {
  auto* consent = world_.GetService<services::ConsentFacility>();
  if (!consent || !consent->Overlay().visible) return false;
  // The form's accept button, where the form's overlay draws it.
  auto* render = world_.GetSystem<engine::RenderSystem>();
  if (!render) return false;
  const Vec2 canvas = render->list().canvasSize;
  const engine::Rect r = game::ConsentFormOverlay::AcceptButtonRect(canvas);
  return Tap(CanvasToScreen({r.x + r.width * 0.5f, r.y + r.height * 0.5f}));
}

bool Driver::Covered() {
  auto* consent = world_.GetService<services::ConsentFacility>();
  const bool form = consent && consent->Overlay().visible;
  if (!form) return AdShown();
  if (down_) {
    // A press held on the game ends first; the answer is a press of its own.
    hand_.Release();
    Step();
  }
  AnswerConsent();
  return true;
}

bool Driver::PassSplash() {
  if (!Until([&] { return world_.scenes().activeSceneBuildIndex() == kSplashScene; },
             kSceneLoadSeconds))
    return false;
  const double end = Now() + kSplashSeconds;
  while (Now() < end) {
    if (world_.scenes().activeSceneBuildIndex() == kMenuScene && !world_.scenes().loadPending())
      return true;
    // Checked every frame, so a tap that the consent form took (it can come up between the press
    // and the release) is noticed, and tapped again once the form is answered.
    if (!Covered() && !SplashTapped()) {
      if (engine::Button* tap = FindButton("SplashManager", "Tapped")) TapButton(*tap);
    }
    if (!Step()) return false;
  }
  return false;
}

bool Driver::SplashTapped() {
  if (world_.scenes().activeSceneBuildIndex() != kSplashScene || world_.scenes().loadPending())
    return true;
  const game::SplashManager* splash = world_.FindObjectOfType<game::SplashManager>();
  return splash && Usable(splash->loadingPanel.Get());
}

bool Driver::LevelChosen() const {
  if (world_.scenes().activeSceneBuildIndex() != kMenuScene || world_.scenes().loadPending())
    return true;
  const game::MainMenuManager* menu = game::MainMenuManager::instance.Get();
  return menu && Usable(menu->loadingPanel.Get());
}

bool Driver::ChooseLevel(int level) {
  if (!Until([&] { return world_.scenes().activeSceneBuildIndex() == kMenuScene; },
             kSceneLoadSeconds))
    return false;
  const double end = Now() + kMenuSeconds;
  bool chosen = false;
  int settle = 0;
  while (Now() < end && !chosen) {
    if (!Step()) return false;
    // A tap is done only when the menu starts loading the level: one that an overlay took is
    // noticed here, the overlay answered and the button tapped again.
    if (LevelChosen()) {
      chosen = true;
      break;
    }
    if (Covered() || ++settle < 10) continue;
    if (engine::Button* button = FindButton("MainMenuManager", "SelectLevel", level)) {
      if (!button->interactable) {
        std::fprintf(out_, "level %d is locked\n", level);
        return false;
      }
      // The level buttons as the run leaves them: on the way to its last level.
      if (level == last_ && !levelsShot_) {
        Shot("menu-levels");
        levelsShot_ = true;
      }
      TapButton(*button);
      settle = 0;
      continue;
    }
    engine::Button* play = FindButton("MainMenuManager", "PlayButton");
    if (!play) play = FindButton("MainMenuManager", "GotoLevelSelection");
    if (play && !menuShot_) {
      Shot("menu");
      menuShot_ = true;
    }
    if (play && TapButton(*play)) settle = 0;
  }
  if (!chosen) return false;
  return Until(
      [&] {
        const game::GameManager* gm = game::GameManager::instance.Get();
        return world_.scenes().activeSceneBuildIndex() == kGameplayScene && gm &&
               gm->levelIndex == level;
      },
      kSceneLoadSeconds);
}

bool Driver::LeaveLevel() {
  const double end = Now() + kLeaveSeconds;
  while (Now() < end) {
    if (world_.scenes().activeSceneBuildIndex() == kMenuScene && !world_.scenes().loadPending())
      return true;
    const game::GameManager* gm = game::GameManager::instance.Get();
    const bool panelUp =
        gm && gm->levelCompletePanel.Get() && gm->levelCompletePanel->activeInHierarchy();
    if (panelUp && !Covered() && !(gm->loading.Get() && gm->loading->activeInHierarchy()))
      if (engine::Button* home = FindButton("GameManager", "GotoMenu")) TapButton(*home);
    if (!Step()) return false;
  }
  return false;
}

AutoplayLevel Driver::PlayLevel(int level) {
  AutoplayLevel result;
  result.level = level;
  hand_.Idle();
  shotQuality_ = 0;
  down_ = false;
  game::GameManager* gm = game::GameManager::instance.Get();
  const game::GameManager::Level* record = gm ? gm->CurrentLevel() : nullptr;
  if (!record) return result;
  const double start = Now();
  const double end = start + record->levelCompletionTime + options_.marginSeconds;
  while (Now() < end) {
    gm = game::GameManager::instance.Get();
    if (!gm) break;
    if (gm->fireworks.Get() && gm->fireworks->activeInHierarchy()) {
      result.completed = true;
      result.gameSeconds = Now() - start;
      break;
    }
    if (!Covered()) Act(*gm);
    if (!Step()) break;
  }
  if (down_) {
    down_ = false;
    Step();
  }
  if (result.completed) {
    // The fireworks, then the panel; a screenshot of the level if none was taken while playing.
    Until(
        [&] {
          const game::GameManager* g = game::GameManager::instance.Get();
          return !g || (g->levelCompletePanel.Get() && g->levelCompletePanel->activeInHierarchy());
        },
        5);
    if (shotQuality_ == 0) Shot(engine::Str("level-", level));
  }
  return result;
}

// ---- a level's tasks ----------------------------------------------------------------------------

void Driver::Act(game::GameManager& gm) {
  const std::optional<int> contactFrames = hand_.Act(view_, autoplay::CurrentTask(gm));
  // The level's picture: a tool some time at work on a target, preferably after the first task
  // (the first is often the same washing); a later one replaces a first-task picture.
  const int quality = gm.taskIndex >= 1 || gm.switchedToFrontFoot ? 2 : 1;
  if (contactFrames == kShotAfterContactFrames && quality > shotQuality_) {
    Shot(engine::Str("level-", gm.levelIndex));
    shotQuality_ = quality;
  }
}

// The answers to the level's panels, best first: a paused level goes on; a timed-out one is
// paid for, with a rewarded ad for coins when too few are left (the out-of-cash panel closed when
// none comes), or an ad for time; when none of these helps the level is given up and played
// again.
struct PanelAnswer {
  const char* component;
  const char* method;
  int tries;  // in a row before the next answer is taken
};
constexpr PanelAnswer kPanelAnswers[] = {
    {"GameManager", "Resume", 5},       {"GameManager", "AddTimeByCoins", 3},
    {"GameManager", "AddCoinsByAd", 3}, {"ObjectSwitch", "Deactivate", 3},
    {"GameManager", "AddTimeByAd", 3},  {"GameManager", "LevelFailed", 3},
    {"GameManager", "Restart", 1000},
};

bool Driver::AnswerPanel() {
  answerTries_.resize(std::size(kPanelAnswers));
  for (size_t i = 0; i < std::size(kPanelAnswers); ++i) {
    if (answerTries_[i] >= kPanelAnswers[i].tries) continue;
    engine::Button* button = FindButton(kPanelAnswers[i].component, kPanelAnswers[i].method);
    if (!button || !button->interactable || !ButtonPixel(*button)) continue;
    hand_.Release();
    ++answerTries_[i];
    framesWithoutPanel_ = 0;
    TapButton(*button);
    // What the tap brings (an ad, a panel, the clock again) shows over the next frames.
    for (int settle = 0; settle < 30 && Step(); ++settle) {
    }
    return true;
  }
  // The level has run on for a while: the answers may be tried again at the next panel.
  if (++framesWithoutPanel_ > 600) std::fill(answerTries_.begin(), answerTries_.end(), 0);
  return false;
}

AutoplayLevel Driver::Finish(int level, double seconds) {
  AutoplayLevel result;
  result.level = level;
  hand_.Idle();
  down_ = false;
  const double start = Now();
  while (Now() < start + seconds) {
    const int scene = world_.scenes().activeSceneBuildIndex();
    game::GameManager* gm = game::GameManager::instance.Get();
    if (scene == kGameplayScene && gm && gm->fireworks.Get() &&
        gm->fireworks->activeInHierarchy()) {
      result.completed = true;
      result.level = gm->levelIndex;
      result.gameSeconds = Now() - start;
      return result;
    }
    if (!world_.scenes().loadPending() && !Covered()) {
      if (scene == kMenuScene) {
        hand_.Release();
        if (!ChooseLevel(level)) return result;
        hand_.Idle();
        continue;
      }
      if (scene == kGameplayScene && gm && !AnswerPanel()) Act(*gm);
    }
    if (!Step()) break;
  }
  return result;
}

AutoplayLevel Driver::RunCurrentLevel() {
  AutoplayLevel none;
  if (!Until([&] { return game::GameManager::instance.Get() != nullptr; }, kSceneLoadSeconds))
    return none;
  // One frame for the level to start (its tasks are made in the controller's Start).
  if (!Step()) return none;
  return PlayLevel(game::GameManager::instance->levelIndex);
}

bool Driver::RunStep() {
  if (next_ > last_) return false;
  if (next_ < 0) {
    next_ = options_.level ? *options_.level : 0;
    last_ = options_.level ? *options_.level : game::LevelsOf(game_.world()).count - 1;
    report_.wanted = last_ - next_ + 1;
    // A single level that is still locked is opened for the run, before the menu reads the
    // locks; the run plays no other.
    if (options_.level && game_.store().GetInt(game::keys::kUnlockedLevels) < next_) {
      game_.store().SetInt(game::keys::kUnlockedLevels, next_);
      game_.store().Save();
    }
    if (!PassSplash()) {
      std::fprintf(out_, "autoplay: the splash did not lead to the menu\n");
      return End();
    }
  }
  const int level = next_++;
  if (!ChooseLevel(level)) {
    std::fprintf(out_, "level %d could not be chosen in the menu\n", level);
    report_.levels.push_back({level, false, 0});
    return End();
  }
  const AutoplayLevel played = PlayLevel(level);
  report_.levels.push_back(played);
  if (!played.completed) {
    std::fprintf(out_, "level %d failed: not completed within its time\n", level);
    return End();
  }
  std::fprintf(out_, "level %d completed in %.1f s\n", level, played.gameSeconds);
  std::fflush(out_);
  if (!LeaveLevel()) {
    std::fprintf(out_, "autoplay: could not leave level %d for the menu\n", level);
    return End();
  }
  return next_ <= last_ || End();
}

bool Driver::End() {
  next_ = last_ + 1;
  std::fprintf(out_, "autoplay: %d/%d levels completed\n", report_.completed(), report_.wanted);
  std::fflush(out_);
  return false;
}

}  // namespace

struct AutoplayRun::Impl {
  Impl(GameRuntime& game, const AutoplayOptions& options, std::FILE* out)
      : game(game), driver(game, options, out) {}
  GameRuntime& game;
  Driver driver;
};

AutoplayRun::AutoplayRun(GameRuntime& game, const AutoplayOptions& options, std::FILE* out)
    : impl_(std::make_unique<Impl>(game, options, out)) {}
AutoplayRun::~AutoplayRun() = default;

bool AutoplayRun::Next() {
  if (impl_->driver.RunStep()) return true;
  impl_->game.FinishScreenshots();  // every picture of the play is on disk when it is over
  return false;
}

const AutoplayReport& AutoplayRun::report() const {
  return impl_->driver.report();
}

AutoplayReport PlayThrough(GameRuntime& game, const AutoplayOptions& options, std::FILE* out) {
  AutoplayRun run(game, options, out);
  while (run.Next()) {
  }
  return run.report();
}

AutoplayLevel PlayCurrentLevel(GameRuntime& game, const AutoplayOptions& options) {
  Driver driver(game, options, stdout);
  return driver.RunCurrentLevel();
}

AutoplayLevel FinishLevel(GameRuntime& game, int level, double seconds,
                          const AutoplayOptions& options) {
  Driver driver(game, options, stdout);
  return driver.Finish(level, seconds);
}

std::optional<engine::Vec2> ButtonPixel(GameRuntime& game, std::string_view component,
                                        std::string_view method, std::optional<int> arg) {
  Driver driver(game, AutoplayOptions{}, stdout);
  return driver.PixelOf(component, method, arg);
}

}  // namespace heelwell::app
