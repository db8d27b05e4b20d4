#include "services/ads/simulated_ad_network.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/util/log.hpp"
#include "engine/util/random.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

class SimulatedAdCore : public std::enable_shared_from_this<SimulatedAdCore> {
 public:
  SimulatedAdCore(SimulationConfig config, std::shared_ptr<ServiceClock> clock)
      : config_(std::move(config)), clock_(std::move(clock)), random_(config_.seed) {}

  void Start();
  void Stop();
  const SimulationConfig& Config() const { return config_; }

  void Initialize(AdService::InitializationCallback onComplete);
  int SubscribeAppState(AdService::AppStateHandler handler);
  void UnsubscribeAppState(int subscriptionId);
  void NotifyAppState(AppState state);

  template <class Interface, class Sim>
  void LoadFullScreen(AdFormat format, const std::string& adUnitId,
                      AdLoadCallback<Interface> onLoaded, ScreenOrientation orientation);
  bool CanShow(uint64_t adId) const;
  void Show(uint64_t adId, RewardedAd::EarnedRewardCallback onReward);
  // Destroy waits for a running handler of the ad; Release (from the ad's destructor) need not,
  // since a running handler keeps the ad alive.
  void DestroyAd(uint64_t adId, bool wait);

  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position);
  void LoadBanner(uint64_t viewId);
  void SetBannerHidden(uint64_t viewId, bool hidden);
  void DestroyBanner(uint64_t viewId, bool wait);

  std::optional<SimulatedAdNetwork::OverlayState> CurrentOverlay() const;
  bool CloseOverlay();
  void ClickOverlay();
  std::vector<SimulatedAdNetwork::VisibleBanner> VisibleBanners() const;
  void ClickBanner(uint64_t viewId);

 private:
  // Runs under the lock, settles the state and returns what to call without it (or nothing).
  using Prepare = std::function<std::function<void()>()>;

  struct Task {
    uint64_t owner = 0;  // the object whose handler runs; 0 for none
    Prepare prepare;
  };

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

  void Run();
  // Caller holds the lock: delivers the first task with the lock released.
  void DeliverFirst(std::unique_lock<std::mutex>& lock);
  // Caller holds the lock: the first task may be delivered now.
  bool NextDeliverable() const;
  // The clock's listener: wakes the worker, or on a lockstep clock waits until it has delivered
  // everything due.
  void ClockMoved();
  void Schedule(double due, uint64_t owner, Prepare prepare);
  void WaitForDelivery(std::unique_lock<std::mutex>& lock, uint64_t owner);
  Outcome DrawOutcome(AdFormat format, const std::string& adUnitId);
  AdValue DrawValue();
  bool Expired(const FullScreenState& ad, double now) const;
  void ScheduleFullScreenEvent(uint64_t adId, double due,
                               std::function<void(const FullScreenAd::Handlers&)> call);
  void ScheduleBannerEvent(uint64_t viewId, double due,
                           std::function<void(const BannerView::Handlers&)> call);
  void ScheduleImpression(uint64_t viewId, double now);

  const SimulationConfig config_;
  const std::shared_ptr<ServiceClock> clock_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable delivered_;
  std::thread worker_;
  std::thread::id workerId_;
  int clockListener_ = 0;
  bool stopping_ = false;
  uint64_t delivering_ = 0;
  bool running_ = false;   // a task is being delivered (its owner may be 0)
  bool gateOpen_ = false;  // lockstep: the clock's move is delivering what is due

  engine::Random random_;
  uint64_t nextId_ = 1;
  uint64_t nextSeq_ = 1;
  std::map<std::pair<double, uint64_t>, Task> tasks_;  // by (due, order scheduled)
  std::map<uint64_t, FullScreenState> ads_;
  std::map<uint64_t, BannerState> banners_;
  std::map<uint64_t, AdService::AppStateHandler> subscribers_;
  AppState appState_ = AppState::Foreground;
  uint64_t overlayAd_ = 0;
};

namespace {

// The ad objects handed to the game: thin handles on the shared core, harmless once it is gone.
template <class Interface>
class SimFullScreenAd : public Interface {
 public:
  SimFullScreenAd(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId)
      : core_(std::move(core)), id_(id), adUnitId_(std::move(adUnitId)) {}
  ~SimFullScreenAd() override {
    if (auto core = core_.lock()) core->DestroyAd(id_, /*wait=*/false);
  }

  std::string AdUnitId() const override { return adUnitId_; }
  bool CanShowAd() const override {
    auto core = core_.lock();
    return core && core->CanShow(id_);
  }
  void Destroy() override {
    if (auto core = core_.lock()) core->DestroyAd(id_, /*wait=*/true);
  }

 protected:
  void ShowWith(RewardedAd::EarnedRewardCallback onReward) {
    if (auto core = core_.lock()) core->Show(id_, std::move(onReward));
  }

 private:
  std::weak_ptr<SimulatedAdCore> core_;
  uint64_t id_;
  std::string adUnitId_;
};

class SimAppOpenAd final : public SimFullScreenAd<AppOpenAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimInterstitialAd final : public SimFullScreenAd<InterstitialAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimRewardedAd final : public SimFullScreenAd<RewardedAd> {
 public:
  SimRewardedAd(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId,
                Reward reward)
      : SimFullScreenAd(std::move(core), id, std::move(adUnitId)), reward_(std::move(reward)) {}
  void Show(EarnedRewardCallback onUserEarnedReward) override {
    ShowWith(std::move(onUserEarnedReward));
  }
  Reward GetRewardItem() const override { return reward_; }

 private:
  Reward reward_;
};

class SimBannerView final : public BannerView {
 public:
  SimBannerView(std::weak_ptr<SimulatedAdCore> core, uint64_t id, std::string adUnitId, AdSize size,
                AdPosition position)
      : core_(std::move(core)),
        id_(id),
        adUnitId_(std::move(adUnitId)),
        size_(size),
        position_(position) {}
  ~SimBannerView() override {
    if (auto core = core_.lock()) core->DestroyBanner(id_, /*wait=*/false);
  }

  std::string AdUnitId() const override { return adUnitId_; }
  AdSize Size() const override { return size_; }
  AdPosition Position() const override { return position_; }
  void LoadAd(const AdRequest& /*request*/) override {
    if (auto core = core_.lock()) core->LoadBanner(id_);
  }
  void Show() override {
    if (auto core = core_.lock()) core->SetBannerHidden(id_, false);
  }
  void Hide() override {
    if (auto core = core_.lock()) core->SetBannerHidden(id_, true);
  }
  void Destroy() override {
    if (auto core = core_.lock()) core->DestroyBanner(id_, /*wait=*/true);
  }

 private:
  std::weak_ptr<SimulatedAdCore> core_;
  uint64_t id_;
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
};

std::string OverlayTitle(AdFormat format) {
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

// ---- worker ---------------------------------------------------------------------------------

void SimulatedAdCore::Start() {
  std::lock_guard lock(mutex_);
  if (!clock_->IsRealTime()) {
    std::weak_ptr<SimulatedAdCore> weak = weak_from_this();
    clockListener_ = clock_->AddListener([weak] {
      if (auto core = weak.lock()) core->ClockMoved();
    });
  }
  if (clock_->DeliversInMove()) return;  // no thread: each move of the clock delivers
  // The worker keeps the core alive, so even a network dropped from inside a handler is safe.
  worker_ = std::thread([self = shared_from_this()] { self->Run(); });
  workerId_ = worker_.get_id();
}

void SimulatedAdCore::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    wake_.notify_all();
    delivered_.notify_all();
  }
  if (clockListener_ != 0) clock_->RemoveListener(clockListener_);
  if (worker_.joinable()) {
    if (std::this_thread::get_id() == workerId_) {
      worker_.detach();  // dropped from inside a handler: the worker ends when it returns
    } else {
      worker_.join();
    }
  }
  // The game's callbacks still queued may own anything; let them go without the lock held.
  std::map<std::pair<double, uint64_t>, Task> leftovers;
  {
    std::lock_guard lock(mutex_);
    leftovers.swap(tasks_);
  }
}

void SimulatedAdCore::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = tasks_.begin();
    const double now = clock_->Now();
    const double due = next->first.first;
    if (!NextDeliverable()) {
      if (clock_->IsRealTime()) {
        wake_.wait_for(lock, std::chrono::duration<double>(due - now));
      } else {
        wake_.wait(lock);  // the clock's listener wakes us when it moves
      }
      continue;
    }
    DeliverFirst(lock);
  }
}

void SimulatedAdCore::DeliverFirst(std::unique_lock<std::mutex>& lock) {
  auto next = tasks_.begin();
  Task task = std::move(next->second);
  tasks_.erase(next);
  std::function<void()> deliver = task.prepare();
  delivering_ = task.owner;
  running_ = true;
  lock.unlock();
  if (deliver) {
    try {
      deliver();
    } catch (const std::exception& e) {
      Log::Error(Str("ads: a handler threw: ", e.what()));
    } catch (...) {
      Log::Error("ads: a handler threw");
    }
  }
  // Both may hold the last reference to an ad, whose destructor takes the lock.
  deliver = nullptr;
  task = Task{};
  lock.lock();
  delivering_ = 0;
  running_ = false;
  delivered_.notify_all();
}

bool SimulatedAdCore::NextDeliverable() const {
  if (tasks_.empty() || (clock_->IsLockstep() && !gateOpen_)) return false;
  return tasks_.begin()->first.first <= clock_->Now();
}

void SimulatedAdCore::ClockMoved() {
  std::unique_lock lock(mutex_);
  if (!clock_->IsLockstep()) {
    wake_.notify_all();
    return;
  }
  // Lockstep: everything due by now is delivered before the frame goes on. Most frames have
  // nothing due, and then the worker is not woken at all.
  gateOpen_ = true;
  if (clock_->DeliversInMove()) {  // no thread: the move delivers on its own thread
    while (!stopping_ && NextDeliverable()) DeliverFirst(lock);
    gateOpen_ = false;
    return;
  }
  if (!NextDeliverable()) {
    gateOpen_ = false;
    return;
  }
  wake_.notify_all();
  delivered_.wait(lock, [this] { return stopping_ || (!running_ && !NextDeliverable()); });
  gateOpen_ = false;
}

void SimulatedAdCore::Schedule(double due, uint64_t owner, Prepare prepare) {
  tasks_.emplace(std::make_pair(due, nextSeq_++), Task{owner, std::move(prepare)});
  wake_.notify_all();
}

void SimulatedAdCore::WaitForDelivery(std::unique_lock<std::mutex>& lock, uint64_t owner) {
  // From inside its own handler; or with no thread, where nothing else can be delivering.
  if (clock_->DeliversInMove() || std::this_thread::get_id() == workerId_) return;
  delivered_.wait(lock, [&] { return delivering_ != owner; });
}

SimulatedAdCore::Outcome SimulatedAdCore::DrawOutcome(AdFormat format,
                                                      const std::string& adUnitId) {
  Outcome outcome;
  // Draw everything every time, so one odd request does not shift the rest of the run.
  const double jitter = config_.latencyJitter * (2.0 * random_.Value01() - 1.0);
  const bool filled = random_.Value01() < config_.fillRate;
  const FailureKind kind = config_.failureKinds.empty()
                               ? FailureKind::NoFill
                               : config_.failureKinds[static_cast<size_t>(random_.Range(
                                     0, static_cast<int>(config_.failureKinds.size())))];
  outcome.latency = std::max(0.0, config_.loadLatency * (1.0 + jitter));

  if (adUnitId.empty()) {
    outcome.latency = 0.0;
    outcome.error = AdError{AdErrorCode::InvalidRequest, "the ad unit identifier is empty"};
    return outcome;
  }
  if (!config_.adUnits.empty()) {
    const auto unit = config_.adUnits.find(adUnitId);
    if (unit == config_.adUnits.end() || unit->second != format) {
      outcome.latency = 0.0;
      outcome.error =
          AdError{AdErrorCode::InvalidRequest,
                  unit == config_.adUnits.end()
                      ? Str("unknown ad unit '", adUnitId, "'")
                      : Str("ad unit '", adUnitId, "' is a ", AdFormatName(unit->second),
                            " unit, not a ", AdFormatName(format), " unit")};
      return outcome;
    }
  }
  const bool anyReady = std::any_of(config_.adapters.begin(), config_.adapters.end(),
                                    [](const SimulatedAdapter& a) { return a.ready; });
  if (!anyReady) {
    outcome.error = AdError{AdErrorCode::Internal, "no ad source is ready"};
  } else if (!filled) {
    switch (kind) {
      case FailureKind::NoFill:
        outcome.error = AdError{AdErrorCode::NoFill, "no ad to show"};
        break;
      case FailureKind::Network:
        outcome.error = AdError{AdErrorCode::Network, "the ad source could not be reached"};
        break;
      case FailureKind::Internal:
        outcome.error = AdError{AdErrorCode::Internal, "the ad source failed"};
        break;
    }
  }
  return outcome;
}

AdValue SimulatedAdCore::DrawValue() {
  return AdValue{random_.Range(500, 25000), "USD", AdValuePrecision::Estimated};
}

bool SimulatedAdCore::Expired(const FullScreenState& ad, double now) const {
  return config_.expiry > 0.0 && now - ad.loadedAt >= config_.expiry;
}

// ---- start-up and the app-state notifier ----------------------------------------------------

void SimulatedAdCore::Initialize(AdService::InitializationCallback onComplete) {
  std::lock_guard lock(mutex_);
  if (stopping_ || !onComplete) return;
  AdapterStatusMap statuses;
  double slowest = 0.0;
  for (const SimulatedAdapter& adapter : config_.adapters) {
    statuses[adapter.name] =
        AdapterStatus{adapter.ready ? AdapterState::Ready : AdapterState::NotReady,
                      adapter.description, static_cast<int>(adapter.latency * 1000.0 + 0.5)};
    slowest = std::max(slowest, adapter.latency);
  }
  Schedule(
      clock_->Now() + slowest, 0,
      [onComplete = std::move(onComplete), statuses = std::move(statuses)]() mutable {
        return std::function<void()>([onComplete = std::move(onComplete),
                                      statuses = std::move(statuses)] { onComplete(statuses); });
      });
}

int SimulatedAdCore::SubscribeAppState(AdService::AppStateHandler handler) {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  subscribers_.emplace(id, std::move(handler));
  return static_cast<int>(id);
}

void SimulatedAdCore::UnsubscribeAppState(int subscriptionId) {
  AdService::AppStateHandler dropped;  // destroyed after the lock is released
  std::unique_lock lock(mutex_);
  const auto it = subscribers_.find(static_cast<uint64_t>(subscriptionId));
  if (it == subscribers_.end()) return;
  dropped = std::move(it->second);
  subscribers_.erase(it);
  WaitForDelivery(lock, static_cast<uint64_t>(subscriptionId));
}

void SimulatedAdCore::NotifyAppState(AppState state) {
  std::lock_guard lock(mutex_);
  if (stopping_ || state == appState_) return;
  appState_ = state;
  const double now = clock_->Now();
  for (const auto& [id, handler] : subscribers_) {
    Schedule(now, id, [this, id = id, state]() -> std::function<void()> {
      const auto it = subscribers_.find(id);
      if (it == subscribers_.end() || !it->second) return nullptr;
      return [handler = it->second, state] { handler(state); };
    });
  }
}

// ---- full-screen ads ------------------------------------------------------------------------

template <class Interface, class Sim>
void SimulatedAdCore::LoadFullScreen(AdFormat format, const std::string& adUnitId,
                                     AdLoadCallback<Interface> onLoaded,
                                     ScreenOrientation orientation) {
  std::lock_guard lock(mutex_);
  if (stopping_ || !onLoaded) return;
  const Outcome outcome = DrawOutcome(format, adUnitId);
  const uint64_t id = nextId_++;
  Log::Debug(Str("ads: ", AdFormatName(format), " load of '", adUnitId, "' (",
                 ScreenOrientationName(orientation), ")"));
  Schedule(clock_->Now() + outcome.latency, id,
           [this, id, format, adUnitId, error = outcome.error,
            onLoaded = std::move(onLoaded)]() mutable -> std::function<void()> {
             if (error) {
               return
                   [onLoaded = std::move(onLoaded), error = *error] { onLoaded(nullptr, error); };
             }
             std::shared_ptr<Sim> ad;
             if constexpr (std::is_same_v<Sim, SimRewardedAd>) {
               ad = std::make_shared<Sim>(weak_from_this(), id, adUnitId, config_.reward);
             } else {
               ad = std::make_shared<Sim>(weak_from_this(), id, adUnitId);
             }
             FullScreenState state;
             state.format = format;
             state.adUnitId = adUnitId;
             state.object = ad;
             state.loadedAt = clock_->Now();
             ads_.emplace(id, std::move(state));
             return [onLoaded = std::move(onLoaded), ad = std::move(ad)]() mutable {
               onLoaded(std::move(ad), std::nullopt);
             };
           });
}

bool SimulatedAdCore::CanShow(uint64_t adId) const {
  std::lock_guard lock(mutex_);
  const auto it = ads_.find(adId);
  return !stopping_ && it != ads_.end() && it->second.phase == Phase::Loaded &&
         !Expired(it->second, clock_->Now());
}

void SimulatedAdCore::ScheduleFullScreenEvent(
    uint64_t adId, double due, std::function<void(const FullScreenAd::Handlers&)> call) {
  Schedule(due, adId, [this, adId, call = std::move(call)]() mutable -> std::function<void()> {
    const auto it = ads_.find(adId);
    if (it == ads_.end()) return nullptr;  // destroyed meanwhile
    return [object = it->second.object, call = std::move(call)] {
      if (auto ad = object.lock()) call(ad->CopyHandlers());
    };
  });
}

void SimulatedAdCore::Show(uint64_t adId, RewardedAd::EarnedRewardCallback onReward) {
  std::lock_guard lock(mutex_);
  const auto it = ads_.find(adId);
  if (stopping_ || it == ads_.end()) return;  // a destroyed ad raises nothing
  FullScreenState& ad = it->second;
  const double now = clock_->Now();

  std::optional<AdError> failure;
  if (ad.phase != Phase::Loaded) {
    failure = AdError{AdErrorCode::AdAlreadyUsed, "the ad has already been shown"};
  } else if (Expired(ad, now)) {
    failure = AdError{AdErrorCode::AdNotReady, "the ad has expired"};
  } else if (overlayAd_ != 0) {
    failure = AdError{AdErrorCode::AdNotReady, "another full-screen ad is on screen"};
  }
  if (failure) {
    ScheduleFullScreenEvent(adId, now, [error = *failure](const FullScreenAd::Handlers& h) {
      if (h.fullScreenContentFailed) h.fullScreenContentFailed(error);
    });
    return;
  }

  const bool rewarded = ad.format == AdFormat::Rewarded;
  ad.phase = Phase::Showing;
  ad.rewardAt = now + config_.rewardCountdown;
  ad.closeAt = rewarded ? ad.rewardAt : now + config_.closeDelay;
  ad.onReward = std::move(onReward);
  overlayAd_ = adId;

  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.fullScreenContentOpened) h.fullScreenContentOpened();
  });
  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.impressionRecorded) h.impressionRecorded();
  });
  ScheduleFullScreenEvent(adId, now, [value = DrawValue()](const FullScreenAd::Handlers& h) {
    if (h.paid) h.paid(value);
  });
  if (rewarded) {
    // Scheduled before any close, and due no later, so the reward always precedes the close.
    Schedule(ad.rewardAt, adId, [this, adId]() -> std::function<void()> {
      const auto found = ads_.find(adId);
      if (found == ads_.end() || !found->second.onReward) return nullptr;
      return [onReward = std::exchange(found->second.onReward, nullptr), reward = config_.reward] {
        onReward(reward);
      };
    });
  }
  if (config_.autoClose) {
    Schedule(ad.closeAt, adId, [this, adId]() -> std::function<void()> {
      const auto found = ads_.find(adId);
      if (found == ads_.end() || overlayAd_ != adId) return nullptr;  // closed by hand already
      found->second.phase = Phase::Done;
      overlayAd_ = 0;
      return [object = found->second.object] {
        if (auto ad = object.lock()) {
          if (auto closed = ad->CopyHandlers().fullScreenContentClosed) closed();
        }
      };
    });
  }
}

void SimulatedAdCore::DestroyAd(uint64_t adId, bool wait) {
  RewardedAd::EarnedRewardCallback dropped;  // destroyed after the lock is released
  std::unique_lock lock(mutex_);
  const auto it = ads_.find(adId);
  if (it != ads_.end()) {
    dropped = std::move(it->second.onReward);
    if (overlayAd_ == adId) overlayAd_ = 0;
    ads_.erase(it);
  }
  if (wait) WaitForDelivery(lock, adId);
}

std::optional<SimulatedAdNetwork::OverlayState> SimulatedAdCore::CurrentOverlay() const {
  std::lock_guard lock(mutex_);
  const auto it = ads_.find(overlayAd_);
  if (overlayAd_ == 0 || it == ads_.end()) return std::nullopt;
  const FullScreenState& ad = it->second;
  const double now = clock_->Now();
  SimulatedAdNetwork::OverlayState overlay;
  overlay.adId = overlayAd_;
  overlay.format = ad.format;
  overlay.title = OverlayTitle(ad.format);
  overlay.adUnitId = ad.adUnitId;
  overlay.secondsUntilCloseOffered = std::max(0.0, ad.closeAt - now);
  overlay.closeOffered = now >= ad.closeAt;
  if (ad.format == AdFormat::Rewarded) {
    overlay.secondsUntilReward = std::max(0.0, ad.rewardAt - now);
    overlay.rewardEarned = now >= ad.rewardAt;
  }
  return overlay;
}

bool SimulatedAdCore::CloseOverlay() {
  std::lock_guard lock(mutex_);
  const auto it = ads_.find(overlayAd_);
  if (stopping_ || overlayAd_ == 0 || it == ads_.end()) return false;
  const double now = clock_->Now();
  if (now < it->second.closeAt) return false;
  it->second.phase = Phase::Done;
  const uint64_t adId = overlayAd_;
  overlayAd_ = 0;
  ScheduleFullScreenEvent(adId, now, [](const FullScreenAd::Handlers& h) {
    if (h.fullScreenContentClosed) h.fullScreenContentClosed();
  });
  return true;
}

void SimulatedAdCore::ClickOverlay() {
  std::lock_guard lock(mutex_);
  if (stopping_ || overlayAd_ == 0) return;
  ScheduleFullScreenEvent(overlayAd_, clock_->Now(), [](const FullScreenAd::Handlers& h) {
    if (h.clicked) h.clicked();
  });
}

// ---- banner views ---------------------------------------------------------------------------

std::shared_ptr<BannerView> SimulatedAdCore::CreateBannerView(const std::string& adUnitId,
                                                              AdSize size, AdPosition position) {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  const AdSize resolved = size.Resolved(config_.screenWidth);
  auto view = std::make_shared<SimBannerView>(weak_from_this(), id, adUnitId, resolved, position);
  BannerState state;
  state.adUnitId = adUnitId;
  state.size = resolved;
  state.position = position;
  state.object = view;
  banners_.emplace(id, std::move(state));
  return view;
}

void SimulatedAdCore::ScheduleBannerEvent(uint64_t viewId, double due,
                                          std::function<void(const BannerView::Handlers&)> call) {
  Schedule(due, viewId, [this, viewId, call = std::move(call)]() mutable -> std::function<void()> {
    const auto it = banners_.find(viewId);
    if (it == banners_.end()) return nullptr;
    return [object = it->second.object, call = std::move(call)] {
      if (auto view = object.lock()) call(view->CopyHandlers());
    };
  });
}

void SimulatedAdCore::ScheduleImpression(uint64_t viewId, double now) {
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.impressionRecorded) h.impressionRecorded();
  });
  ScheduleBannerEvent(viewId, now, [value = DrawValue()](const BannerView::Handlers& h) {
    if (h.paid) h.paid(value);
  });
}

void SimulatedAdCore::LoadBanner(uint64_t viewId) {
  std::lock_guard lock(mutex_);
  const auto it = banners_.find(viewId);
  if (stopping_ || it == banners_.end()) return;
  const Outcome outcome = DrawOutcome(AdFormat::Banner, it->second.adUnitId);
  const uint64_t generation = ++it->second.generation;
  Log::Debug(Str("ads: banner load of '", it->second.adUnitId, "'"));
  Schedule(clock_->Now() + outcome.latency, viewId,
           [this, viewId, generation, error = outcome.error]() -> std::function<void()> {
             const auto found = banners_.find(viewId);
             if (found == banners_.end() || found->second.generation != generation) {
               return nullptr;  // destroyed, or loaded again since
             }
             BannerState& view = found->second;
             if (error) {
               view.loaded = false;
               return [object = view.object, error = *error] {
                 if (auto v = object.lock()) {
                   if (auto failed = v->CopyHandlers().loadFailed) failed(error);
                 }
               };
             }
             view.loaded = true;
             if (!view.hidden && !view.impressionRecorded) {
               view.impressionRecorded = true;
               ScheduleImpression(viewId, clock_->Now());  // after the loaded event below
             }
             return [object = view.object] {
               if (auto v = object.lock()) {
                 if (auto loaded = v->CopyHandlers().loaded) loaded();
               }
             };
           });
}

void SimulatedAdCore::SetBannerHidden(uint64_t viewId, bool hidden) {
  std::lock_guard lock(mutex_);
  const auto it = banners_.find(viewId);
  if (stopping_ || it == banners_.end()) return;
  BannerState& view = it->second;
  view.hidden = hidden;
  if (!hidden && view.loaded && !view.impressionRecorded) {
    view.impressionRecorded = true;
    ScheduleImpression(viewId, clock_->Now());
  }
}

void SimulatedAdCore::DestroyBanner(uint64_t viewId, bool wait) {
  std::unique_lock lock(mutex_);
  banners_.erase(viewId);
  if (wait) WaitForDelivery(lock, viewId);
}

std::vector<SimulatedAdNetwork::VisibleBanner> SimulatedAdCore::VisibleBanners() const {
  std::lock_guard lock(mutex_);
  std::vector<SimulatedAdNetwork::VisibleBanner> visible;
  for (const auto& [id, view] : banners_) {
    if (view.loaded && !view.hidden) {
      visible.push_back({id, view.adUnitId, view.size, view.position});
    }
  }
  return visible;
}

void SimulatedAdCore::ClickBanner(uint64_t viewId) {
  std::lock_guard lock(mutex_);
  const auto it = banners_.find(viewId);
  if (stopping_ || it == banners_.end() || !it->second.loaded || it->second.hidden) return;
  const double now = clock_->Now();
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.clicked) h.clicked();
  });
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.fullScreenContentOpened) h.fullScreenContentOpened();
  });
  ScheduleBannerEvent(viewId, now, [](const BannerView::Handlers& h) {
    if (h.fullScreenContentClosed) h.fullScreenContentClosed();
  });
}

// ---- the network ----------------------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(SimulationConfig config, std::shared_ptr<ServiceClock> clock)
    : core_(std::make_shared<SimulatedAdCore>(
          std::move(config), clock ? std::move(clock) : std::make_shared<SteadyServiceClock>())) {
  core_->Start();
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
  core_->Stop();
}

const SimulationConfig& SimulatedAdNetwork::Config() const {
  return core_->Config();
}

void SimulatedAdNetwork::Initialize(InitializationCallback onComplete) {
  core_->Initialize(std::move(onComplete));
}

int SimulatedAdNetwork::SubscribeAppState(AppStateHandler handler) {
  return core_->SubscribeAppState(std::move(handler));
}

void SimulatedAdNetwork::UnsubscribeAppState(int subscriptionId) {
  core_->UnsubscribeAppState(subscriptionId);
}

void SimulatedAdNetwork::NotifyAppState(AppState state) {
  core_->NotifyAppState(state);
}

void SimulatedAdNetwork::LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                                       const AdRequest& /*request*/,
                                       AdLoadCallback<AppOpenAd> onLoaded) {
  core_->LoadFullScreen<AppOpenAd, SimAppOpenAd>(AdFormat::AppOpen, adUnitId, std::move(onLoaded),
                                                 orientation);
}

void SimulatedAdNetwork::LoadInterstitialAd(const std::string& adUnitId,
                                            const AdRequest& /*request*/,
                                            AdLoadCallback<InterstitialAd> onLoaded) {
  core_->LoadFullScreen<InterstitialAd, SimInterstitialAd>(
      AdFormat::Interstitial, adUnitId, std::move(onLoaded), ScreenOrientation::Portrait);
}

void SimulatedAdNetwork::LoadRewardedAd(const std::string& adUnitId, const AdRequest& /*request*/,
                                        AdLoadCallback<RewardedAd> onLoaded) {
  core_->LoadFullScreen<RewardedAd, SimRewardedAd>(
      AdFormat::Rewarded, adUnitId, std::move(onLoaded), ScreenOrientation::Portrait);
}

std::shared_ptr<BannerView> SimulatedAdNetwork::CreateBannerView(const std::string& adUnitId,
                                                                 AdSize size, AdPosition position) {
  return core_->CreateBannerView(adUnitId, size, position);
}

std::optional<SimulatedAdNetwork::OverlayState> SimulatedAdNetwork::CurrentOverlay() const {
  return core_->CurrentOverlay();
}

bool SimulatedAdNetwork::CloseOverlay() {
  return core_->CloseOverlay();
}

void SimulatedAdNetwork::ClickOverlay() {
  core_->ClickOverlay();
}

std::vector<SimulatedAdNetwork::VisibleBanner> SimulatedAdNetwork::VisibleBanners() const {
  return core_->VisibleBanners();
}

void SimulatedAdNetwork::ClickBanner(uint64_t viewId) {
  core_->ClickBanner(viewId);
}

}  // namespace heelwell::services
