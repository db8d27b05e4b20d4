#include "game/ads/interstitial_slot.hpp"

#include <utility>

#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"

namespace heelwell::game {

InterstitialSlot::InterstitialSlot(AdsInappManager& m)
    : FullScreenSlot(m, {m.interstitial, m.interstitialRefreshMultiplier, &m.isInterstitial1Loading,
                         "RequestAdmobInterstitial", "Interstitial"}) {}

void InterstitialSlot::Show() {
  // One full-screen ad at a time: a request while the advertising covers the game (the loading
  // panel, an ad, the no-ad panel) would stack a second ad on the first.
  if (m_.CoversScreen()) {
    engine::Log::Info("Interstitial: the screen is covered already; the request is dropped");
    return;
  }
  if (Available()) {
    m_.SetPanel(m_.loadingAdPanel, true);
    m_.StartSequence(m_.ShowingInterstitial());
  } else if (m_.isAdmobInitialized) {
    Request();
  }
}

void InterstitialSlot::Request() {
  if (Available() || *f_.loading) return;
  Load([this](services::AdService& service,
              services::AdLoadCallback<services::InterstitialAd> answer) {
    service.LoadInterstitialAd(m_.admobInterstitialID1, services::AdRequest{}, std::move(answer));
  });
}

void InterstitialSlot::RegisterEventHandlers(const std::shared_ptr<services::InterstitialAd>& ad) {
  auto post = m_.Poster();
  std::weak_ptr<services::InterstitialAd> weak = ad;
  // Closed and failed to show end the same way: panel down, next ad, gate open 3 s later.
  auto finish = [weak, this](AdsInappManager& m) {
    Finished(weak);
    m.SetPanel(m.loadingAdPanel, false);
    Request();
    m.StartSequence(m.PermitAppOpenAdShow());
  };
  ad->SetOnAdFullScreenContentClosed([post, finish] { post(finish); });
  ad->SetOnAdFullScreenContentFailed([post, finish](const services::AdError& error) {
    engine::Log::Warning("Interstitial failed to show: " + services::Describe(error));
    post(finish);
  });
}

engine::Sequence InterstitialSlot::Showing() {
  co_await engine::WaitRealtime(AdsInappManager::kInterstitialWait);
  m_.showAppOpenAd = false;
  if (Available()) {
    m_.FullScreenAdShown();
    f_.held->Show();
  } else {
    m_.SetPanel(m_.loadingAdPanel, false);
    m_.StartSequence(m_.HideNoAdPanel());
  }
}

}  // namespace heelwell::game
