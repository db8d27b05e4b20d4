#include "game/ads/banner_slot.hpp"

#include <utility>

#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/ads/full_screen_slot.hpp"

namespace heelwell::game {

BannerSlot::BannerSlot(AdsInappManager& manager, Fields fields, SizeRule size)
    : m_(manager), f_(fields), size_(std::move(size)) {}

void BannerSlot::Show() {
  f_.wanted = true;
  if (f_.view)
    f_.view->Show();
  else if (f_.loadWhenShownWithoutView)
    Request();
}

void BannerSlot::Hide() {
  f_.wanted = false;
  if (f_.view) f_.view->Hide();
}

void BannerSlot::Request() {
  services::AdService* service = m_.Service();
  if (!service) return;
  Drop(f_.view);
  f_.view = service->CreateBannerView(f_.unitId, size_(), f_.position);
  if (!f_.view) return;
  // Handlers first: a view may answer its load before LoadAd returns.
  (m_.*f_.listen)();
  f_.view->LoadAd(services::AdRequest{});
}

bool BannerSlot::Current(const std::weak_ptr<services::BannerView>& weak) const {
  return f_.view && f_.view == weak.lock();
}

void BannerSlot::Listen() {
  if (!f_.view) return;
  auto post = m_.Poster();
  std::weak_ptr<services::BannerView> weak = f_.view;
  // The posted tasks run only while the manager lives, and the slot lives in the manager.
  f_.view->SetOnBannerAdLoaded([post, weak, this] {
    post([weak, this](AdsInappManager&) {
      if (!Current(weak)) return;
      f_.retryCounter = 1;
      if (!f_.wanted) Hide();
    });
  });
  // On the service thread only what was copied: the slot may be gone by then.
  f_.view->SetOnBannerAdLoadFailed(
      [post, weak, this, what = f_.what](const services::AdError& error) {
        engine::Log::Warning(engine::Str(what, " failed to load: ", services::Describe(error)));
        post([weak, this](AdsInappManager&) {
          if (!Current(weak)) return;
          Drop(f_.view);
          m_.ApplyRetry(f_.retryCounter, f_.requestMethod);
        });
      });
}

}  // namespace heelwell::game
