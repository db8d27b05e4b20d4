/*
 * A tap on the splash screen raises the loading panel and starts a sequence that waits in game
 * time, then asks the scene manager for the scene after the active one. The privacy buttons run
 * beside that path: accepting stores a flag, and Start reads the same flag to decide whether the
 * notice is hidden.
 */
#include "game/menus/splash_manager.hpp"

#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/menus/menu_calls.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<SplashManager> kRegister("SplashManager");
}  // namespace

void SplashManager::Describe(engine::TypeInfo<SplashManager>& t) {
  t.Field("loadingPanel", &SplashManager::loadingPanel)
      .Field("timeToLoadNextScene", &SplashManager::timeToLoadNextScene, engine::AtLeast(0))
      .Field("loadingBar", &SplashManager::loadingBar)
      .Field("privacyNotice", &SplashManager::privacyNotice)
      .Method("Tapped", &SplashManager::Tapped)
      .Method("AcceptGdpr", &SplashManager::AcceptGdpr)
      .Method("Privacy", &SplashManager::Privacy)
      .Check([](const SplashManager& splash, engine::CheckContext& ctx) {
        if (!splash.loadingPanel) ctx.Missing("loadingPanel (the overlay shown after the tap)");
        // Negating the comparison also catches NaN, which a plain `< 0` test would let through.
        if (!(splash.timeToLoadNextScene >= 0))
          ctx.Error("timeToLoadNextScene must be 0 or more seconds");
      });
}

void SplashManager::Start() {
  // Only the exact value AcceptGdpr writes hides the notice; with any other value it stays as
  // authored.
  if (world().store().GetInt(keys::kPrivacyNoticeAccepted) != 1) return;
  if (engine::GameObject* notice = privacyNotice.Get()) notice->SetActive(false);
}

void SplashManager::Tapped() {
  menus::ButtonTap();
  if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(true);
  StartSequence(LoadNextScene());
}

void SplashManager::AcceptGdpr() {
  menus::ButtonTap();
  world().store().SetInt(keys::kPrivacyNoticeAccepted, 1);
}

void SplashManager::Privacy() {
  menus::ButtonTap();
  if (AdsInappManager* ads = menus::Ads())
    ads->PrivacyPolicy();
  else
    engine::Log::Warning("SplashManager: no advertising manager for the privacy page");
}

engine::Sequence SplashManager::LoadNextScene() {
  co_await engine::Wait(timeToLoadNextScene);
  engine::SceneManager& scenes = world().scenes();
  // The index is read after the wait, so it counts from the scene active then: from build index 0
  // this loads 1.
  scenes.LoadScene(scenes.activeSceneBuildIndex() + 1);
}

}  // namespace heelwell::game
