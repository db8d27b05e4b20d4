#include "game/ads/full_screen_slot.hpp"

#include "engine/util/log.hpp"
#include "game/ads/ads_inapp_manager.hpp"

namespace heelwell::game {

template <class Ad>
services::AdService* FullScreenSlot<Ad>::Service() const {
  return m_.Service();
}

template <class Ad>
bool FullScreenSlot<Ad>::HeldOnScreen() const {
  return f_.held && !f_.held->CanShowAd() && m_.FullScreenAdUp();
}

template <class Ad>
services::AdLoadCallback<Ad> FullScreenSlot<Ad>::Answer() {
  auto post = m_.Poster();
  // The posted task runs only while the manager lives, and the slot lives in the manager.
  return [post, this](std::shared_ptr<Ad> ad, std::optional<services::AdError> error) {
    post([this, ad, error](AdsInappManager&) { Settle(ad, error); });
  };
}

template <class Ad>
void FullScreenSlot<Ad>::Settle(const std::shared_ptr<Ad>& ad,
                                const std::optional<services::AdError>& error) {
  if (f_.loading) *f_.loading = false;
  if (!ad || error) {
    DestroyIfAny(ad);
    if (error)
      engine::Log::Warning(engine::Str(f_.what, " failed to load: ", services::Describe(*error)));
    m_.ApplyRetry(f_.retryCounter, f_.requestMethod);
    return;
  }
  // Two loads may be in flight; the older ad is released before it is replaced.
  if (f_.held && f_.held != ad) f_.held->Destroy();
  f_.held = ad;
  m_.RegisterEventHandlers(ad);
  f_.retryCounter = 1;
}

template <class Ad>
void FullScreenSlot<Ad>::Finished(const std::weak_ptr<Ad>& weak) {
  auto done = weak.lock();
  DestroyIfAny(done);
  if (f_.held == done) f_.held.reset();
  m_.FullScreenAdGone();
}

template class FullScreenSlot<services::AppOpenAd>;
template class FullScreenSlot<services::InterstitialAd>;
template class FullScreenSlot<services::RewardedAd>;

}  // namespace heelwell::game
