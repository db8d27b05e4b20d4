#pragma once
// The simulated ad network itself, shared by the network's handle (SimulatedAdNetwork) and every
// ad object it hands out: its queue of timed tasks (a TimedWorker), the drawn outcomes of loads,
// start-up, the app-state notifier, and the registry of loaded ads and banner views. What is on
// screen is its presentation, SimulatedAdScreen, which shares its lock.
//
// Each task first settles the state under the lock, then calls the game's handler with no lock
// held. Outcomes are drawn when a request is made, so the same seed and the same calls give the
// same run whatever the thread timing. Internal to services/ads.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/util/random.hpp"
#include "services/ads/ad_service.hpp"
#include "services/ads/simulated_ad_screen.hpp"
#include "services/ads/simulation_config.hpp"
#include "services/timing/service_clock.hpp"
#include "services/timing/timed_worker.hpp"

namespace heelwell::services {

class SimulatedAdCore : public std::enable_shared_from_this<SimulatedAdCore> {
 public:
  SimulatedAdCore(SimulationConfig config, std::shared_ptr<ServiceClock> clock)
      : config_(std::move(config)), clock_(std::move(clock)), random_(config_.seed) {}

  void Start();
  void Stop();
  const SimulationConfig& Config() const { return config_; }
  SimulatedAdScreen& Screen() { return screen_; }
  const SimulatedAdScreen& Screen() const { return screen_; }

  void Initialize(AdService::InitializationCallback onComplete);
  int SubscribeAppState(AdService::AppStateHandler handler);
  void UnsubscribeAppState(int subscriptionId);
  void NotifyAppState(AppState state);

  void LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                   AdLoadCallback<AppOpenAd> onLoaded);
  void LoadInterstitial(const std::string& adUnitId, AdLoadCallback<InterstitialAd> onLoaded);
  void LoadRewarded(const std::string& adUnitId, AdLoadCallback<RewardedAd> onLoaded);
  bool CanShow(uint64_t adId) const;
  // Destroy waits for a running handler of the ad; Release (from the ad's destructor) need not,
  // since a running handler keeps the ad alive.
  void DestroyAd(uint64_t adId, bool wait);

  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position);
  void LoadBanner(uint64_t viewId);
  void DestroyBanner(uint64_t viewId, bool wait);

 private:
  friend class SimulatedAdScreen;

  // Runs under the lock, settles the state and returns what to call without it (or nothing).
  using Prepare = std::function<std::function<void()>()>;

  enum class Phase { Loaded, Showing, Done };

  struct FullScreenState {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::weak_ptr<FullScreenAd> object;
    Phase phase = Phase::Loaded;
    double loadedAt = 0.0;
    double closeAt = 0.0;
    double rewardAt = 0.0;
    RewardedAd::EarnedRewardCallback onReward;
  };

  struct BannerState {
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    std::weak_ptr<BannerView> object;
    bool loaded = false;
    bool hidden = false;
    bool impressionRecorded = false;
    uint64_t generation = 0;  // a newer LoadAd makes an older one's answer void
  };

  // The drawn outcome of one load.
  struct Outcome {
    double latency = 0.0;
    std::optional<AdError> error;
  };

  template <class Interface, class Sim>
  void LoadFullScreen(AdFormat format, const std::string& adUnitId,
                      AdLoadCallback<Interface> onLoaded, ScreenOrientation orientation);
  // Queues `prepare` on the worker, due at `due` on the clock; tasks run by due time, those due
  // together in the order scheduled. Caller holds the lock.
  void Schedule(double due, uint64_t owner, Prepare prepare);
  // The worker's task: settles the state under the lock, then calls the game's handler without.
  void Deliver(uint64_t owner, const Prepare& prepare);
  void WaitForDelivery(std::unique_lock<std::mutex>& lock, uint64_t owner);
  Outcome DrawOutcome(AdFormat format, const std::string& adUnitId);
  AdValue DrawValue();
  bool Expired(const FullScreenState& ad, double now) const;

  const SimulationConfig config_;
  const std::shared_ptr<ServiceClock> clock_;

  mutable std::mutex mutex_;
  std::condition_variable delivered_;
  std::unique_ptr<TimedWorker> worker_;
  bool stopping_ = false;
  uint64_t delivering_ = 0;
  bool running_ = false;  // a task is being delivered (its owner may be 0)
  std::thread::id deliveringThread_;

  engine::Random random_;
  uint64_t nextId_ = 1;
  std::map<uint64_t, FullScreenState> ads_;
  std::map<uint64_t, BannerState> banners_;
  std::map<uint64_t, AdService::AppStateHandler> subscribers_;
  AppState appState_ = AppState::Foreground;
  SimulatedAdScreen screen_{*this};
};

}  // namespace heelwell::services
