#pragma once
// The advertising service the game talks to: start-up, the app-state notifier, the three
// full-screen formats (app-open, interstitial, rewarded) and banner views.
//
// Contract for every implementation:
// - Every callback and event may arrive on a thread of the service, never assume the caller's
//   thread; the game moves them to the main thread itself. Handlers must not block.
// - After Destroy() returns (or Unsubscribe, for the notifier) that object raises no more events;
//   calling Destroy from inside one of its own handlers is allowed.
// - Handlers may be attached at any time from any thread; an event raised before its handler is
//   attached is simply not seen.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "services/ads/ad_types.hpp"

namespace heelwell::services {

// Common to app-open, interstitial and rewarded ads: held by the game after a successful load,
// shown at most once, destroyed by the game when it drops it.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;

  virtual std::string AdUnitId() const = 0;
  // True while the ad is loaded, not yet shown, not expired and not destroyed.
  virtual bool CanShowAd() const = 0;
  // Releases the ad; takes it off the screen without a closed event if it is shown.
  virtual void Destroy() = 0;

  void SetOnAdPaid(std::function<void(const AdValue&)> handler);
  void SetOnAdImpressionRecorded(std::function<void()> handler);
  void SetOnAdClicked(std::function<void()> handler);
  void SetOnAdFullScreenContentOpened(std::function<void()> handler);
  void SetOnAdFullScreenContentClosed(std::function<void()> handler);
  void SetOnAdFullScreenContentFailed(std::function<void(const AdError&)> handler);

  struct Handlers {
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void()> clicked;
    std::function<void()> fullScreenContentOpened;
    std::function<void()> fullScreenContentClosed;
    std::function<void(const AdError&)> fullScreenContentFailed;
  };
  // For implementations: a copy, so that handlers are called without holding any lock.
  Handlers CopyHandlers() const;

 private:
  mutable std::mutex handlersMutex_;
  Handlers handlers_;
};

class AppOpenAd : public FullScreenAd {
 public:
  // Opens the ad over the game; a failure to show is reported by the failed event.
  virtual void Show() = 0;
};

class InterstitialAd : public FullScreenAd {
 public:
  virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
 public:
  using EarnedRewardCallback = std::function<void(const Reward&)>;
  // `onUserEarnedReward` is called once, on a service thread, when the player has earned it.
  virtual void Show(EarnedRewardCallback onUserEarnedReward) = 0;
  // What the ad promises; known once it has loaded.
  virtual Reward GetRewardItem() const = 0;
};

// A banner or medium-rectangle view at an anchor position. Once loaded it is on screen unless
// hidden; it may be loaded again, which replaces its ad.
class BannerView {
 public:
  virtual ~BannerView() = default;

  virtual std::string AdUnitId() const = 0;
  virtual AdSize Size() const = 0;
  virtual AdPosition Position() const = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Removes the view; a load still under way reports nothing.
  virtual void Destroy() = 0;

  void SetOnBannerAdLoaded(std::function<void()> handler);
  void SetOnBannerAdLoadFailed(std::function<void(const AdError&)> handler);
  void SetOnAdPaid(std::function<void(const AdValue&)> handler);
  void SetOnAdImpressionRecorded(std::function<void()> handler);
  void SetOnAdClicked(std::function<void()> handler);
  void SetOnAdFullScreenContentOpened(std::function<void()> handler);
  void SetOnAdFullScreenContentClosed(std::function<void()> handler);

  struct Handlers {
    std::function<void()> loaded;
    std::function<void(const AdError&)> loadFailed;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void()> clicked;
    std::function<void()> fullScreenContentOpened;
    std::function<void()> fullScreenContentClosed;
  };
  // For implementations, as FullScreenAd::CopyHandlers.
  Handlers CopyHandlers() const;

 private:
  mutable std::mutex handlersMutex_;
  Handlers handlers_;
};

// A load succeeds with an ad and no error; anything else (no ad, or an error) is a failure.
template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class AdService {
 public:
  using InitializationCallback = std::function<void(const AdapterStatusMap& adapters)>;
  using AppStateHandler = std::function<void(AppState state)>;

  virtual ~AdService() = default;

  // Starts the ad sources; `onComplete` receives every adapter's status once they have answered.
  virtual void Initialize(InitializationCallback onComplete) = 0;

  // The app-state notifier: a handler hears every change between foreground and background.
  // Returns an id for Unsubscribe.
  virtual int SubscribeAppState(AppStateHandler handler) = 0;
  virtual void UnsubscribeAppState(int subscriptionId) = 0;
  // Fed by the window (focus and minimise events).
  virtual void NotifyAppState(AppState state) = 0;

  virtual void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                             const AdRequest& request, AdLoadCallback<AppOpenAd> onLoaded) = 0;
  virtual void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                  AdLoadCallback<InterstitialAd> onLoaded) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                              AdLoadCallback<RewardedAd> onLoaded) = 0;

  // A new, empty view; nothing is on screen until LoadAd succeeds. An adaptive size of full
  // width is resolved against the screen here (see Size()).
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
};

}  // namespace heelwell::services
