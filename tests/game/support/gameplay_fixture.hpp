#pragma once
// A gameplay world for tests: the small authored gameplay scene of tests/fixtures/gameplay (feet,
// patients, panels, loading overlay, fireworks and trivial task templates), a recording analytics
// service, and helpers that read as what the procedures and the player do.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/audio/sound_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "services/analytics/fake_analytics.hpp"
#include "support/fake_ad_service.hpp"
#include "support/test_world.hpp"

namespace heelwell::testing {

// The procedure of the fixture's task templates: reports its task finished when told.
class TaskReporter : public engine::Component {
 public:
  engine::Ref<engine::GameObject> reportObject;  // the task object or a part of it
  static void Describe(engine::TypeInfo<TaskReporter>& t);
  void Report();
};

class GameplayWorld : public TestWorld {
 public:
  static constexpr int kMenuScene = 1;
  static constexpr int kGameplayScene = 2;

  GameplayWorld();
  ~GameplayWorld() override;

  // Stores the level and patient as the menu does, loads the gameplay scene and steps one frame,
  // so the controller has started and its clock has run once.
  void StartLevel(int level, int character = 0);

  game::GameManager& manager();
  engine::GameObject& Object(std::string_view name);
  // The task object at the current position of the current foot (null once it is gone).
  engine::GameObject* CurrentTask();
  // A procedure's report with `go`, then one frame (the reported object is gone after it).
  void Report(engine::GameObject* go);
  // Reports the current task object until the level has been completed once.
  void FinishLevel();

  // What is on screen, e.g. "back body1 b0:ft b1:f b2:f":
  //   back / front   the default foot is shown; body<i>: the character group shows body i
  //   b<i> / f<i>    back- or front-foot task object i: "x" gone; else "-" when hidden, then
  //                  "f" when its foot artwork and "t" when its tool is active
  //   fireworks      the completion effect is shown
  std::string Snapshot();

  services::FakeAnalytics& analytics() { return analytics_; }
  // The "LevelProgression" events, as "LevelStarted=Level3".
  std::vector<std::string> LevelEvents() const;

  // The lasting managers that the splash scene makes before any level: call before StartLevel.
  // The advertising manager runs on the scripted ad service, started with one ready adapter.
  game::AdsInappManager& InstallAds();
  game::SoundManager& InstallSounds();
  services::FakeAdService& ads() { return ads_; }
  // The advertising manager's loading panel, raised by every interstitial request it can serve.
  engine::GameObject& AdLoadingPanel() { return *adLoadingPanel_; }
  // Answers the manager's start-up interstitial load, so that it holds a ready interstitial.
  void ReadyInterstitial();

 private:
  services::FakeAnalytics analytics_;
  services::FakeAdService ads_;
  engine::GameObject* adLoadingPanel_ = nullptr;
};

}  // namespace heelwell::testing
