/*
 * Runs the simulated ad network: it draws the outcome of each load, delivers results when they
 * fall due, and keeps the state of ads, banner views and app-state subscribers under mutex_.
 * Delivery has two steps: a Prepare function runs with the lock held, settles the state and
 * returns the game's callback, which Deliver then calls with the lock released. Meanwhile
 * delivering_ names the object being served, so that destroying it can wait for the callback to
 * end. Start has to come before any load, because Schedule drops work while there is no worker.
 */
#include "services/ads/simulated_ad_core.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>

#include "engine/util/log.hpp"
#include "services/ads/simulated_ad_objects.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

// ---- worker ---------------------------------------------------------------------------------

void SimulatedAdCore::Start() {
  // The worker joins the clock as "ads"; with a clock that delivers in its move it has no thread.
  worker_ = std::make_unique<TimedWorker>("ads", clock_);
}

void SimulatedAdCore::Stop() {
  {
    std::lock_guard lock(mutex_);
    // A second call returns at once, without waiting for the first one to finish stopping the
    // worker.
    if (stopping_) return;
    stopping_ = true;
    delivered_.notify_all();
  }
  // Without the lock: a handler running now may be waiting for it. The game's callbacks still
  // queued may own anything; the worker lets them go without any lock held. A network dropped
  // from inside a handler is safe: the handler's task keeps the core alive until it returns.
  if (worker_) worker_->Stop();
}

// Queues one delivery for the object `owner`; owner 0 stands for work that belongs to no object.
// The task holds a shared reference to the core, which is why Prepare functions may capture a
// plain `this`. The core must itself be owned by a shared_ptr for shared_from_this to work.
void SimulatedAdCore::Schedule(double due, uint64_t owner, Prepare prepare) {
  if (!worker_) return;
  worker_->PostAt(due, [self = shared_from_this(), owner, prepare = std::move(prepare)] {
    self->Deliver(owner, prepare);
  });
}

void SimulatedAdCore::Deliver(uint64_t owner, const Prepare& prepare) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  // An empty result means there is nothing left to tell, for instance because the subscriber or
  // view has gone since the work was queued.
  std::function<void()> deliver = prepare();
  // Set under the same lock as prepare(). A destroying thread therefore either removed the object
  // earlier, and prepare found nothing, or it sees this owner and waits; no callback can slip in
  // between.
  delivering_ = owner;
  running_ = true;
  deliveringThread_ = std::this_thread::get_id();
  lock.unlock();
  if (deliver) {
    // An exception that escaped here would skip the reset below and leave delivering_ set, so a
    // thread waiting for this owner would not wake.
    try {
      deliver();
    } catch (const std::exception& e) {
      Log::Error(Str("ads: a handler threw: ", e.what()));
    } catch (...) {
      Log::Error("ads: a handler threw");
    }
  }
  // It may hold the last reference to an ad, whose destructor takes the lock.
  deliver = nullptr;
  // The lock is taken again because waiters read these fields under it; notifying after the reset
  // lets them see the owner gone.
  lock.lock();
  delivering_ = 0;
  running_ = false;
  deliveringThread_ = {};
  delivered_.notify_all();
}

// The caller holds the lock and has already removed the object, so no new callback for it can
// begin. A handler that destroys its own object must return here, as it would otherwise wait for
// itself.
void SimulatedAdCore::WaitForDelivery(std::unique_lock<std::mutex>& lock, uint64_t owner) {
  // From inside its own handler; or with no thread, where nothing else can be delivering.
  if (clock_->DeliversInMove() || (running_ && std::this_thread::get_id() == deliveringThread_))
    return;
  // Waits for this owner only, so a slow handler of another object does not hold up the caller.
  // The wait releases the lock, which Deliver needs in order to finish.
  delivered_.wait(lock, [&] { return delivering_ != owner; });
}

SimulatedAdCore::Outcome SimulatedAdCore::DrawOutcome(AdFormat format,
                                                      const std::string& adUnitId) {
  Outcome outcome;
  // Draw everything every time, so one odd request does not shift the rest of the run.
  const double jitter = config_.latencyJitter * (2.0 * random_.Value01() - 1.0);
  // With a fill rate of 0.8, a draw of 0.79 is filled and a draw of 0.8 is not.
  const bool filled = random_.Value01() < config_.fillRate;
  const FailureKind kind = config_.failureKinds.empty()
                               ? FailureKind::NoFill
                               : config_.failureKinds[static_cast<size_t>(random_.Range(
                                     0, static_cast<int>(config_.failureKinds.size())))];
  // With loadLatency 2 and latencyJitter 0.25, a draw of 0.9 gives a jitter of 0.25 * 0.8 = 0.2
  // and a latency of 2.4 seconds.
  outcome.latency = std::max(0.0, config_.loadLatency * (1.0 + jitter));

  // Faults of the request are judged before the network's own, and answer without latency. They
  // still go through Schedule like other outcomes.
  if (adUnitId.empty()) {
    outcome.latency = 0.0;
    outcome.error = AdError{AdErrorCode::InvalidRequest, "the ad unit identifier is empty"};
    return outcome;
  }
  // An empty table switches this check off, and any non-empty identifier then serves for every
  // format.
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
  // Takes precedence over the fill draw: without a ready adapter even a fill rate of 1 gives an
  // error. An empty adapter list counts as none ready.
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
  // Micros are millionths of the currency unit, so 25000 stands for 0.025.
  return AdValue{random_.Range(500, 25000), "USD", AdValuePrecision::Estimated};
}

bool SimulatedAdCore::Expired(const FullScreenState& ad, double now) const {
  // An expiry of 0 means that ads do not expire. The limit itself counts as expired: loaded at 100
  // with an expiry of 3600, an ad is gone at 3700.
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
                      adapter.description, static_cast<int>(std::lround(adapter.latency * 1000.0))};
    // The adapters count as starting together, so latencies of 0.2 and 1.5 complete after 1.5
    // seconds, not 1.7. Adapters that are not ready count too.
    slowest = std::max(slowest, adapter.latency);
  }
  // The Prepare moves its captures out, so it can run only once; Deliver calls it once per task.
  Schedule(
      clock_->Now() + slowest, 0,
      [onComplete = std::move(onComplete), statuses = std::move(statuses)]() mutable {
        return std::function<void()>([onComplete = std::move(onComplete),
                                      statuses = std::move(statuses)] { onComplete(statuses); });
      });
}

int SimulatedAdCore::SubscribeAppState(AdService::AppStateHandler handler) {
  std::lock_guard lock(mutex_);
  // Subscribers, ads and banner views share one counter, so an id in delivering_ cannot mean two
  // objects. The current state is not sent on subscribing; only later changes are heard.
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
  // The handler is erased first, so that once the wait ends there is neither a running call nor a
  // later one.
  WaitForDelivery(lock, static_cast<uint64_t>(subscriptionId));
}

void SimulatedAdCore::NotifyAppState(AppState state) {
  std::lock_guard lock(mutex_);
  // Repeated reports of the same state stop here, so handlers hear changes only.
  if (stopping_ || state == appState_) return;
  appState_ = state;
  const double now = clock_->Now();
  for (const auto& [id, handler] : subscribers_) {
    // The handler is looked up again when the delivery falls due, so one unsubscribed in the
    // meantime is skipped. The returned function holds a copy, which stays valid if the handler
    // unsubscribes itself while running.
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
  // Drawn at the request and not at delivery, so the random sequence follows the order of the load
  // calls, whatever their latencies.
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
             // Expiry is counted from delivery, so the load latency does not shorten the life of
             // the ad.
             state.loadedAt = clock_->Now();
             // Registered before the callback runs, so the game can already use the ad from inside
             // onLoaded.
             ads_.emplace(id, std::move(state));
             return [onLoaded = std::move(onLoaded), ad = std::move(ad)]() mutable {
               onLoaded(std::move(ad), std::nullopt);
             };
           });
}

// True holds only for the moment of the call, since time may pass the expiry or another thread may
// destroy the ad right after.
bool SimulatedAdCore::CanShow(uint64_t adId) const {
  std::lock_guard lock(mutex_);
  const auto it = ads_.find(adId);
  return !stopping_ && it != ads_.end() && it->second.phase == Phase::Loaded &&
         !Expired(it->second, clock_->Now());
}

void SimulatedAdCore::LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                                  AdLoadCallback<AppOpenAd> onLoaded) {
  // The orientation goes no further than the debug line in LoadFullScreen; the other two formats
  // pass Portrait just to fill the parameter.
  LoadFullScreen<AppOpenAd, SimAppOpenAd>(AdFormat::AppOpen, adUnitId, std::move(onLoaded),
                                          orientation);
}

void SimulatedAdCore::LoadInterstitial(const std::string& adUnitId,
                                       AdLoadCallback<InterstitialAd> onLoaded) {
  LoadFullScreen<InterstitialAd, SimInterstitialAd>(
      AdFormat::Interstitial, adUnitId, std::move(onLoaded), ScreenOrientation::Portrait);
}

void SimulatedAdCore::LoadRewarded(const std::string& adUnitId,
                                   AdLoadCallback<RewardedAd> onLoaded) {
  LoadFullScreen<RewardedAd, SimRewardedAd>(AdFormat::Rewarded, adUnitId, std::move(onLoaded),
                                            ScreenOrientation::Portrait);
}

// Calling it again for the same ad is harmless, as the lookup finds nothing. Without `wait`, a
// handler of the ad may still be running on return.
void SimulatedAdCore::DestroyAd(uint64_t adId, bool wait) {
  RewardedAd::EarnedRewardCallback dropped;  // destroyed after the lock is released
  std::unique_lock lock(mutex_);
  const auto it = ads_.find(adId);
  if (it != ads_.end()) {
    // Moved out first, because erasing the entry would otherwise destroy the game's callback, and
    // whatever it owns, under the lock.
    dropped = std::move(it->second.onReward);
    screen_.ForgetLocked(adId);
    ads_.erase(it);
  }
  if (wait) WaitForDelivery(lock, adId);
}

// ---- banner views ---------------------------------------------------------------------------

std::shared_ptr<BannerView> SimulatedAdCore::CreateBannerView(const std::string& adUnitId,
                                                              AdSize size, AdPosition position) {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  // On a screen 400 wide, a full-width portrait banner becomes 400 by 60; the view and its state
  // both keep this resolved size.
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

void SimulatedAdCore::LoadBanner(uint64_t viewId) {
  std::lock_guard lock(mutex_);
  const auto it = banners_.find(viewId);
  if (stopping_ || it == banners_.end()) return;
  const Outcome outcome = DrawOutcome(AdFormat::Banner, it->second.adUnitId);
  // Marks earlier loads of this view as outdated. If a second load raises it from 1 to 2 before
  // the first is delivered, the first finds 2 instead of its own 1 and reports nothing.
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
               // A failed reload also ends the loaded state left by an earlier successful one.
               view.loaded = false;
               // Handlers are fetched only when the event is raised, so one attached after the
               // load began is still called. The view is held weakly until then, and a view the
               // game has let go is skipped.
               return [object = view.object, error = *error] {
                 if (auto v = object.lock()) {
                   if (auto failed = v->CopyHandlers().loadFailed) failed(error);
                 }
               };
             }
             view.loaded = true;
             screen_.BannerLoadedLocked(viewId);  // its events follow the loaded event below
             return [object = view.object] {
               if (auto v = object.lock()) {
                 if (auto loaded = v->CopyHandlers().loaded) loaded();
               }
             };
           });
}

void SimulatedAdCore::DestroyBanner(uint64_t viewId, bool wait) {
  std::unique_lock lock(mutex_);
  // Queued loads look the view up by id and now find nothing, so they end without an event.
  banners_.erase(viewId);
  if (wait) WaitForDelivery(lock, viewId);
}

}  // namespace heelwell::services
