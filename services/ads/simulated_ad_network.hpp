#pragma once
// The ad network the game plays against on the desktop: it behaves like a mobile ad SDK (loads
// take time and can fail, every callback arrives on the network's own worker thread) and lets
// the renderer draw its full-screen overlay card and its banners.
//
// Design note. One worker thread runs a queue of timed tasks ordered by (due time, order of
// scheduling). Each task first settles the network's state under the lock, then calls the game's
// handler with no lock held, so handlers may call back into the network. Random outcomes (fill,
// failure kind, latency) are drawn when a request is made, so the same seed and the same calls
// give the same run whatever the thread timing. Destroy waits for a handler of that object that
// is running at that moment (unless called from inside it), so nothing arrives afterwards. On a
// main-loop clock (the page) there is no worker: each move of the clock delivers what fell due.
//
// Files: this handle (simulated_ad_network.cpp); the network itself, its worker, loads and
// registry (simulated_ad_core); its presentation, what is on screen (simulated_ad_screen); the ad
// objects handed out (simulated_ad_objects.hpp).
//
// Full-screen ads: Show puts an overlay on screen at once; opened, impression and paid follow.
// The close is offered after `closeDelay` (rewarded: after `rewardCountdown`, when the reward is
// also earned, before the close); CloseOverlay closes it, as does `autoClose`.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/ad_service.hpp"
#include "services/ads/simulation_config.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::services {

class SimulatedAdCore;  // the state and the worker, shared with the ad objects handed out

class SimulatedAdNetwork final : public AdService {
 public:
  // What the renderer draws over the game while a full-screen ad is shown.
  struct OverlayState {
    uint64_t adId = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string title;
    std::string adUnitId;
    double secondsUntilCloseOffered = 0.0;  // 0 once the close button is offered
    double secondsUntilReward = 0.0;        // rewarded ads; 0 once earned
    bool closeOffered = false;
    bool rewardEarned = false;  // rewarded ads only
  };

  struct VisibleBanner {
    uint64_t viewId = 0;
    std::string adUnitId;
    AdSize size;  // full width already resolved
    AdPosition position = AdPosition::Bottom;
  };

  // `clock` defaults to real time.
  explicit SimulatedAdNetwork(SimulationConfig config,
                              std::shared_ptr<ServiceClock> clock = nullptr);
  // Stops the worker: pending events are dropped and no handler runs after it returns.
  ~SimulatedAdNetwork() override;
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  // The `--ads` option string over `base`; see ParseSimulationOptions.
  static SimulationConfig ParseOptions(std::string_view options, SimulationConfig base,
                                       std::string* error) {
    return ParseSimulationOptions(options, std::move(base), error);
  }

  const SimulationConfig& Config() const;

  void Initialize(InitializationCallback onComplete) override;
  int SubscribeAppState(AppStateHandler handler) override;
  void UnsubscribeAppState(int subscriptionId) override;
  // Only changes are reported: a second foreground in a row is not news.
  void NotifyAppState(AppState state) override;
  void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                     const AdRequest& request, AdLoadCallback<AppOpenAd> onLoaded) override;
  void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> onLoaded) override;
  void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                      AdLoadCallback<RewardedAd> onLoaded) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;

  // The full-screen ad on screen, if any.
  std::optional<OverlayState> CurrentOverlay() const;
  // The overlay's close button: closes the ad once its close is offered; false before that or
  // when nothing is shown.
  bool CloseOverlay();
  // The player taps the ad itself: a clicked event.
  void ClickOverlay();
  // Loaded, not hidden, not destroyed banner views, oldest first.
  std::vector<VisibleBanner> VisibleBanners() const;
  // The player taps a visible banner: clicked, then its full screen opens and closes again.
  void ClickBanner(uint64_t viewId);

 private:
  std::shared_ptr<SimulatedAdCore> core_;
};

}  // namespace heelwell::services
