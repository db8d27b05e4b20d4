/*
 * Keeps track of which full-screen ad and which banners are on screen, and turns showing, closing
 * and clicking into handler calls. Public calls take the core's lock, change the state at once and
 * queue the handler calls as tasks; the Schedule helpers and the Locked functions expect that lock
 * to be held already. A queued task looks its ad or view up again by id when it falls due, so one
 * destroyed in between raises nothing.
 */
#include "services/ads/simulated_ad_screen.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "services/ads/simulated_ad_core.hpp"

namespace heelwell::services {

namespace {

std::string OverlayTitle(AdFormat format) {
  // Banners have no overlay, so they share the fallback title. Without a default label, compilers
  // can warn when a new format is not handled.
  switch (format) {
    case AdFormat::AppOpen:
      return "Welcome back! (test ad)";
    case AdFormat::Interstitial:
      return "Test interstitial ad";
    case AdFormat::Rewarded:
      return "Test rewarded ad";
    case AdFormat::Banner:
      break;
  }
  return "Test ad";
}

}  // namespace

// ---- full-screen ads ------------------------------------------------------------------------

void SimulatedAdScreen::ScheduleFullScreenEvent(
    uint64_t adId, double due, std::function<void(const FullScreenAd::Handlers&)> call) {
  // The outer lambda runs under the lock and only checks that the ad is still registered; the
  // lambda it returns runs without the lock. The call is moved out, so a task is good for one run.
  core_.Schedule(due, adId,
                 [this, adId, call = std::move(call)]() mutable -> std::function<void()> {
                   const auto it = core_.ads_.find(adId);
                   if (it == core_.ads_.end()) return nullptr;  // destroyed meanwhile
                   return [object = it->second.object, call = std::move(call)] {
                     // Handlers are read at delivery, so one set after Show but before the worker
                     // gets here still counts. The locked pointer keeps the ad alive until the
                     // handler returns.
                     if (auto ad = object.lock()) call(ad->CopyHandlers());
                   };
                 });
}

void SimulatedAdScreen::Show(uint64_t adId, RewardedAd::EarnedRewardCallback onReward) {
  std::lock_guard lock(core_.mutex_);
  const auto it = core_.ads_.find(adId);
  if (core_.stopping_ || it == core_.ads_.end()) return;  // a destroyed ad raises nothing
  SimulatedAdCore::FullScreenState& ad = it->second;
  const double now = core_.clock_->Now();

  // The order of the checks picks the error: showing an ad that is itself on screen reports
  // AdAlreadyUsed, not another ad in the way. A failure leaves the phase as it was, so an ad
  // refused because the screen was taken can be shown later.
  std::optional<AdError> failure;
  if (ad.phase != SimulatedAdCore::Phase::Loaded) {
    failure = AdError{AdErrorCode::AdAlreadyUsed, "the ad has already been shown"};
  } else if (core_.Expired(ad, now)) {
    failure = AdError{AdErrorCode::AdNotReady, "the ad has expired"};
  } else if (overlayAd_ != 0) {
    failure = AdError{AdErrorCode::AdNotReady, "another full-screen ad is on screen"};
  }
  if (failure) {
    // Even an immediate failure is queued, because the lock is held here and a handler that called
    // back into the network would block on it.
    ScheduleFullScreenEvent(adId, now, [error = *failure](const FullScreenAd::Handlers& h) {
      if (h.fullScreenContentFailed) h.fullScreenContentFailed(error);
    });
    return;
  }

  const bool rewarded = ad.format == AdFormat::Rewarded;
  ad.phase = SimulatedAdCore::Phase::Showing;
  // With now 100, rewardCountdown 5 and closeDelay 2, a rewarded ad gets rewardAt and closeAt 105,
  // while an interstitial gets closeAt 102. For other formats rewardAt is set but not read.
  ad.rewardAt = now + core_.config_.rewardCountdown;
  ad.closeAt = rewarded ? ad.rewardAt : now + core_.config_.closeDelay;
  ad.onReward = std::move(onReward);
  overlayAd_ = adId;

  // These three events are due at the same moment, so the order of scheduling alone makes them
  // arrive as opened, impression, paid.
  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.fullScreenContentOpened) h.fullScreenContentOpened();
  });
  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.impressionRecorded) h.impressionRecorded();
  });
  // The value is drawn now, under the lock, and not on delivery, which keeps the sequence of draws
  // independent of the worker's timing.
  ScheduleFullScreenEvent(adId, now, [value = core_.DrawValue()](const FullScreenAd::Handlers& h) {
    if (h.paid) h.paid(value);
  });
  // Scheduled before any close, and due no later, so the reward always precedes the close.
  if (rewarded) ScheduleReward(adId, ad.rewardAt);
  if (core_.config_.autoClose) ScheduleAutoClose(adId, ad.closeAt);
}

void SimulatedAdScreen::ScheduleReward(uint64_t adId, double due) {
  core_.Schedule(due, adId, [this, adId]() -> std::function<void()> {
    const auto found = core_.ads_.find(adId);
    if (found == core_.ads_.end() || !found->second.onReward) return nullptr;
    // Taking the handler out of the entry under the lock means it can be called at most once.
    return [onReward = std::exchange(found->second.onReward, nullptr),
            reward = core_.config_.reward] { onReward(reward); };
  });
}

void SimulatedAdScreen::ScheduleAutoClose(uint64_t adId, double due) {
  core_.Schedule(due, adId, [this, adId]() -> std::function<void()> {
    const auto found = core_.ads_.find(adId);
    // Also covers the case where another ad has taken the screen since; its overlay must not be
    // closed by this older task.
    if (found == core_.ads_.end() || overlayAd_ != adId) return nullptr;  // closed by hand already
    found->second.phase = SimulatedAdCore::Phase::Done;
    // The screen is freed before the closed handler runs, so that handler can show the next ad
    // straight away.
    overlayAd_ = 0;
    return [object = found->second.object] {
      if (auto ad = object.lock()) {
        if (auto closed = ad->CopyHandlers().fullScreenContentClosed) closed();
      }
    };
  });
}

// Frees the screen when an ad leaves the registry while showing; otherwise overlayAd_ would stay
// set and block later ads. No closed event is raised.
void SimulatedAdScreen::ForgetLocked(uint64_t adId) {
  if (overlayAd_ == adId) overlayAd_ = 0;
}

std::optional<SimulatedAdNetwork::OverlayState> SimulatedAdScreen::CurrentOverlay() const {
  std::lock_guard lock(core_.mutex_);
  const auto it = core_.ads_.find(overlayAd_);
  if (overlayAd_ == 0 || it == core_.ads_.end()) return std::nullopt;
  const SimulatedAdCore::FullScreenState& ad = it->second;
  const double now = core_.clock_->Now();
  SimulatedAdNetwork::OverlayState overlay;
  overlay.adId = overlayAd_;
  overlay.format = ad.format;
  overlay.title = OverlayTitle(ad.format);
  overlay.adUnitId = ad.adUnitId;
  // Worked out from the clock on each call: with closeAt 105, at 103 it gives 2 seconds, at 106 it
  // gives 0 with the close offered. The worker is not consulted, so rewardEarned can turn true
  // just before the reward handler has run.
  overlay.secondsUntilCloseOffered = std::max(0.0, ad.closeAt - now);
  overlay.closeOffered = now >= ad.closeAt;
  if (ad.format == AdFormat::Rewarded) {
    overlay.secondsUntilReward = std::max(0.0, ad.rewardAt - now);
    overlay.rewardEarned = now >= ad.rewardAt;
  }
  return overlay;
}

bool SimulatedAdScreen::CloseOverlay() {
  std::lock_guard lock(core_.mutex_);
  const auto it = core_.ads_.find(overlayAd_);
  if (core_.stopping_ || overlayAd_ == 0 || it == core_.ads_.end()) return false;
  const double now = core_.clock_->Now();
  if (now < it->second.closeAt) return false;
  it->second.phase = SimulatedAdCore::Phase::Done;
  const uint64_t adId = overlayAd_;
  // Clearing this here makes a pending auto-close find nothing to do, so the closed event is not
  // raised twice.
  overlayAd_ = 0;
  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.fullScreenContentClosed) h.fullScreenContentClosed();
  });
  return true;
}

// A click leaves the overlay up and can be repeated; each tap queues its own event.
void SimulatedAdScreen::ClickOverlay() {
  std::lock_guard lock(core_.mutex_);
  if (core_.stopping_ || overlayAd_ == 0) return;
  ScheduleFullScreenEvent(overlayAd_, core_.clock_->Now(), [](const FullScreenAd::Handlers& h) {
    if (h.clicked) h.clicked();
  });
}

// ---- banner views ---------------------------------------------------------------------------

void SimulatedAdScreen::ScheduleBannerEvent(uint64_t viewId, double due,
                                            std::function<void(const BannerView::Handlers&)> call) {
  core_.Schedule(due, viewId,
                 [this, viewId, call = std::move(call)]() mutable -> std::function<void()> {
                   const auto it = core_.banners_.find(viewId);
                   if (it == core_.banners_.end()) return nullptr;
                   return [object = it->second.object, call = std::move(call)] {
                     if (auto view = object.lock()) call(view->CopyHandlers());
                   };
                 });
}

// Impression and paid share a due time, so the impression comes first. The caller must hold the
// lock and set impressionRecorded itself.
void SimulatedAdScreen::ScheduleImpression(uint64_t viewId, double now) {
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.impressionRecorded) h.impressionRecorded();
  });
  ScheduleBannerEvent(viewId, now, [value = core_.DrawValue()](const BannerView::Handlers& h) {
    if (h.paid) h.paid(value);
  });
}

void SimulatedAdScreen::BannerLoadedLocked(uint64_t viewId) {
  const auto it = core_.banners_.find(viewId);
  if (it == core_.banners_.end()) return;
  SimulatedAdCore::BannerState& view = it->second;
  // A banner that loads while hidden has not been seen, so its impression is left to
  // SetBannerHidden when it is shown.
  if (!view.hidden && !view.impressionRecorded) {
    view.impressionRecorded = true;
    ScheduleImpression(viewId, core_.clock_->Now());
  }
}

void SimulatedAdScreen::SetBannerHidden(uint64_t viewId, bool hidden) {
  std::lock_guard lock(core_.mutex_);
  const auto it = core_.banners_.find(viewId);
  if (core_.stopping_ || it == core_.banners_.end()) return;
  SimulatedAdCore::BannerState& view = it->second;
  view.hidden = hidden;
  if (!hidden && view.loaded && !view.impressionRecorded) {
    // Set when the event is queued, not when it is delivered, so a quick hide and show cannot
    // record the impression twice.
    view.impressionRecorded = true;
    ScheduleImpression(viewId, core_.clock_->Now());
  }
}

std::vector<SimulatedAdNetwork::VisibleBanner> SimulatedAdScreen::VisibleBanners() const {
  std::lock_guard lock(core_.mutex_);
  std::vector<SimulatedAdNetwork::VisibleBanner> visible;
  // Entries are copied out, so the renderer can use the list after the lock is released.
  for (const auto& [id, view] : core_.banners_) {
    if (view.loaded && !view.hidden) {
      visible.push_back({id, view.adUnitId, view.size, view.position});
    }
  }
  return visible;
}

void SimulatedAdScreen::ClickBanner(uint64_t viewId) {
  std::lock_guard lock(core_.mutex_);
  const auto it = core_.banners_.find(viewId);
  // Visibility is judged at the moment of the tap; hiding the banner afterwards does not take the
  // queued events back.
  if (core_.stopping_ || it == core_.banners_.end() || !it->second.loaded || it->second.hidden)
    return;
  const double now = core_.clock_->Now();
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.clicked) h.clicked();
  });
  // The banner's full screen exists only as this pair of events. overlayAd_ is untouched, so it
  // neither shows an overlay nor blocks a full-screen ad.
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.fullScreenContentOpened) h.fullScreenContentOpened();
  });
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.fullScreenContentClosed) h.fullScreenContentClosed();
  });
}

}  // namespace heelwell::services
