#pragma once
// A world on the game's own content for the menus: the splash scene with its lasting managers,
// the main menu and the exit scene, on scripted services (ads, consent, analytics, HTTP) and the
// desktop application service, with the consent form drawn over everything as in the game.
// Buttons are pressed through the window's pointer, at the centre of what the player sees.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/content/scene_manager.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/menus/consent_form_overlay.hpp"
#include "game/menus/scene_fallback.hpp"
#include "game/menus/splash_manager.hpp"
#include "game/notices/notice_overlay.hpp"
#include "services/analytics/fake_analytics.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/consent/fake_consent_facility.hpp"
#include "services/http/fake_http_client.hpp"
#include "support/fake_ad_service.hpp"
#include "support/test_content.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {

class MenusWorld : public heelwell::testing::TestWorld {
 public:
  static constexpr int kSplashScene = 0;
  static constexpr int kMenuScene = 1;
  static constexpr int kGameplayScene = 2;
  static constexpr int kExitScene = 3;
  static constexpr char kApplicationId[] = "com.heelwell.footdoctor";

  // `contentRoot`: the game's content, or a changed copy of it.
  explicit MenusWorld(std::filesystem::path contentRoot = heelwell::testing::TestContentDir());
  ~MenusWorld() override;

  // Loads the splash and starts the advertising service with one ready adapter.
  void StartSplash();
  // The splash, then its tap and the wait: the main menu has started.
  void StartMenu();
  // Answers the advertising manager's interstitial load, so that the next request shows one.
  void ReadyInterstitial();

  int Scene() { return world().scenes().activeSceneBuildIndex(); }
  engine::GameObject& Object(std::string_view name);
  bool Active(std::string_view name) { return Object(name).activeInHierarchy(); }

  // The live, active button whose click calls `component`.`method` (with `arg` when given).
  engine::Button* FindButton(std::string_view component, std::string_view method,
                             const std::optional<engine::Arg>& arg = std::nullopt);
  engine::Button& Button(std::string_view component, std::string_view method,
                         const std::optional<engine::Arg>& arg = std::nullopt);
  // Press and release at the centre of the object as drawn (two frames).
  void TapObject(const engine::GameObject& object);
  void Tap(std::string_view component, std::string_view method,
           const std::optional<engine::Arg>& arg = std::nullopt);
  // The window pixel at the centre of an interface object.
  engine::Vec2 ScreenCenter(const engine::GameObject& object);

  // Frames until `done` holds or `seconds` of game time pass; the time it took.
  float StepUntil(const std::function<bool()>& done, float seconds);

  services::FakeAdService& ads() { return ads_; }
  services::FakeConsentFacility& consent() { return consent_; }
  services::FakeAnalytics& analytics() { return analytics_; }
  services::DesktopAppService& app() { return app_; }
  // The notice on screen now, empty when none.
  std::string Notice() { return world_->GetSystem<NoticeOverlay>()->Current(); }

 private:
  services::FakeAdService ads_;
  services::FakeConsentFacility consent_;
  services::FakeAnalytics analytics_;
  services::DesktopAppService app_;
  services::FakeHttpClient http_;
};

// ---- inline definitions ----------------------------------------------------------------------

namespace detail {
inline services::DesktopAppService::Config AppConfig() {
  services::DesktopAppService::Config config;
  config.platform = services::Platform::Android;
  config.applicationIdentifier = MenusWorld::kApplicationId;
  config.headless = true;
  config.opener = [](const std::string&) { return true; };
  return config;
}
}  // namespace detail

inline MenusWorld::MenusWorld(std::filesystem::path contentRoot)
    : heelwell::testing::TestWorld(std::move(contentRoot)),
      app_(detail::AppConfig()),
      http_(world_->mainThread()) {
  world_->SetService<services::AdService>(&ads_);
  world_->SetService<services::ConsentFacility>(&consent_);
  world_->SetService<services::AnalyticsService>(&analytics_);
  world_->SetService<services::AppService>(&app_);
  world_->SetService<services::HttpClient>(&http_);
  ConsentFormOverlay::Install(*world_, consent_);
  NoticeOverlay::Install(*world_);
  ReturnToMenuWhenASceneFails(*world_);
}

// The world goes first: its managers let go of their ads and requests while the services live.
inline MenusWorld::~MenusWorld() {
  world_.reset();
}

inline void MenusWorld::StartSplash() {
  world_->scenes().LoadScene(kSplashScene);
  Step();
  ads_.CompleteInitialization(
      {{"HouseAds", services::AdapterStatus{services::AdapterState::Ready, "house", 0}}});
  Step();
}

inline void MenusWorld::StartMenu() {
  StartSplash();
  Tap("SplashManager", "Tapped");
  const float wait = world_->FindObjectOfType<SplashManager>()->timeToLoadNextScene;
  StepUntil([&] { return Scene() == kMenuScene; }, wait + 1);
  if (Scene() != kMenuScene) throw std::runtime_error("the menu did not load");
  Step();
}

inline void MenusWorld::ReadyInterstitial() {
  if (!ads_.SucceedInterstitialLoad()) throw std::runtime_error("no interstitial load to answer");
  Step();
}

inline engine::GameObject& MenusWorld::Object(std::string_view name) {
  engine::GameObject* go = world_->FindByName(name);
  if (!go) throw std::runtime_error("no object named " + std::string(name));
  return *go;
}

inline engine::Button* MenusWorld::FindButton(std::string_view component, std::string_view method,
                                              const std::optional<engine::Arg>& arg) {
  for (engine::GameObject* root : world_->RootObjects())
    for (engine::Button* b : root->GetComponentsInChildren<engine::Button>())
      for (const engine::EventCall& c : b->onClick.calls)
        if (c.component == component && c.method == method && (!arg || c.arg == *arg)) return b;
  return nullptr;
}

inline engine::Button& MenusWorld::Button(std::string_view component, std::string_view method,
                                          const std::optional<engine::Arg>& arg) {
  engine::Button* b = FindButton(component, method, arg);
  if (!b)
    throw std::runtime_error("no active button calls " + std::string(component) + "." +
                             std::string(method));
  return *b;
}

inline engine::Vec2 MenusWorld::ScreenCenter(const engine::GameObject& object) {
  const auto* render = world_->GetSystem<engine::RenderSystem>();
  const engine::Vec2 canvas = render->list().canvasSize;
  const engine::Rect r = engine::CanvasLayout::PlacementOf(object, canvas).rect;
  const engine::Camera* camera = render->MainCamera();
  const engine::Rect view =
      engine::Camera::Letterbox(world_->screenWidth(), world_->screenHeight(),
                                camera ? camera->aspect : engine::Camera::kAspect);
  return {view.x + (r.x + r.width / 2) * view.width / canvas.x,
          view.y + (r.y + r.height / 2) * view.height / canvas.y};
}

inline void MenusWorld::TapObject(const engine::GameObject& object) {
  TapScreen(ScreenCenter(object));
}

inline void MenusWorld::Tap(std::string_view component, std::string_view method,
                            const std::optional<engine::Arg>& arg) {
  TapObject(Button(component, method, arg).gameObject());
}

inline float MenusWorld::StepUntil(const std::function<bool()>& done, float seconds) {
  const double start = world_->time().time;
  const int frames = static_cast<int>(seconds / world_->fixedStep) + 1;
  for (int i = 0; i < frames && !done(); ++i) Step();
  return static_cast<float>(world_->time().time - start);
}

}  // namespace heelwell::game::testing
