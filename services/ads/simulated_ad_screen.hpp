#pragma once
// The presentation of the simulated ad network: what it puts on the screen and what the player
// does with it. The full-screen ad being shown (its overlay card, the countdowns to its close and
// its reward, closing and clicking it) and the banner views that are visible (hiding, the one
// impression, clicks).
//
// Part of the network's core (simulated_ad_core.hpp): it shares the core's lock and raises its
// events through the core's queue, so they reach the game on the network's thread like all others.
// The methods marked "Locked" are for the core and expect its lock held.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "services/ads/ad_service.hpp"
#include "services/ads/simulated_ad_network.hpp"

namespace heelwell::services {

class SimulatedAdCore;

class SimulatedAdScreen {
 public:
  explicit SimulatedAdScreen(SimulatedAdCore& core) : core_(core) {}
  SimulatedAdScreen(const SimulatedAdScreen&) = delete;
  SimulatedAdScreen& operator=(const SimulatedAdScreen&) = delete;

  // Puts the ad on screen at once (opened, impression and paid follow), or reports why it cannot.
  void Show(uint64_t adId, RewardedAd::EarnedRewardCallback onReward);
  std::optional<SimulatedAdNetwork::OverlayState> CurrentOverlay() const;
  bool CloseOverlay();
  void ClickOverlay();

  void SetBannerHidden(uint64_t viewId, bool hidden);
  std::vector<SimulatedAdNetwork::VisibleBanner> VisibleBanners() const;
  void ClickBanner(uint64_t viewId);

  // A destroyed ad leaves the screen without any event.
  void ForgetLocked(uint64_t adId);
  // A view has just loaded: the first time it is on screen it records its impression, after the
  // loaded event that the caller is about to raise.
  void BannerLoadedLocked(uint64_t viewId);

 private:
  void ScheduleFullScreenEvent(uint64_t adId, double due,
                               std::function<void(const FullScreenAd::Handlers&)> call);
  void ScheduleBannerEvent(uint64_t viewId, double due,
                           std::function<void(const BannerView::Handlers&)> call);
  void ScheduleImpression(uint64_t viewId, double now);
  void ScheduleReward(uint64_t adId, double due);
  void ScheduleAutoClose(uint64_t adId, double due);

  SimulatedAdCore& core_;
  uint64_t overlayAd_ = 0;  // the full-screen ad on screen; guarded by the core's lock
};

}  // namespace heelwell::services
