/*
 * Shows the held app-open ad when the app returns to the foreground and keeps a next one loading.
 * The ad's events change state only in tasks posted through the manager. A close or a failed show
 * releases the ad, then requests another.
 */
#include "game/ads/app_open_slot.hpp"

#include <utility>

#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"

namespace heelwell::game {

// The null loading flag means overlapping loads are not blocked; Settle destroys the older ad when
// a second one arrives.
AppOpenSlot::AppOpenSlot(AdsInappManager& m)
    : FullScreenSlot(m, {m.appOpenAd, m.appopenRefreshMultiplier, nullptr, "RequestAppOpenAd",
                         "App-open ad"}) {}

void AppOpenSlot::Request() {
  Load([this](services::AdService& service, services::AdLoadCallback<services::AppOpenAd> answer) {
    service.LoadAppOpenAd(m_.admobAppOpenAdID, m_.appOpenAdOrientation, services::AdRequest{},
                          std::move(answer));
  });
}

void AppOpenSlot::OnAppStateChanged(services::AppState state) {
  if (state == services::AppState::Foreground && Available()) m_.ShowAdIfAvailable();
}

void AppOpenSlot::ShowIfAvailable() {
  if (!m_.showAppOpenAd || m_.isShowingAd || !Available()) return;
  // Counts the ad at once, since isShowingAd turns true only when the posted opened event runs.
  m_.FullScreenAdShown();
  f_.held->Show();
}

void AppOpenSlot::RegisterEventHandlers(const std::shared_ptr<services::AppOpenAd>& ad) {
  auto post = m_.Poster();
  // The handlers hold the ad weakly: the ad holds its handlers.
  std::weak_ptr<services::AppOpenAd> weak = ad;
  ad->SetOnAdFullScreenContentOpened(
      [post] { post([](AdsInappManager& m) { m.isShowingAd = true; }); });
  ad->SetOnAdFullScreenContentClosed([post, weak, this] {
    post([weak, this](AdsInappManager& m) {
      m.isShowingAd = false;
      // Must precede Request: while this ad is held and counted as up, Load returns without asking
      // for another.
      Finished(weak);
      Request();
      m.StartSequence(m.PermitAppOpenAdShow());
    });
  });
  ad->SetOnAdFullScreenContentFailed([post, weak, this](const services::AdError& error) {
    engine::Log::Warning("App-open ad failed to show: " + services::Describe(error));
    post([weak, this](AdsInappManager&) {
      Finished(weak);
      Request();
    });
  });
}

}  // namespace heelwell::game
