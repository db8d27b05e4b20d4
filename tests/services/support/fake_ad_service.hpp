#pragma once
// A scripted advertising service for tests: nothing happens until the test says so. Loads wait
// until the test completes or fails them; ads open, close, fail and pay when the test calls the
// matching method on them; every call the game makes is recorded for assertions.
//
// Handlers run synchronously on the thread that scripts them (the test's), and never after the
// object was destroyed, as the real service promises.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/ad_service.hpp"

namespace heelwell::services {

enum class FakeAdCall {
  Initialize,
  SubscribeAppState,
  UnsubscribeAppState,
  LoadAppOpenAd,
  LoadInterstitialAd,
  LoadRewardedAd,
  ShowAd,     // any full-screen format
  DestroyAd,  // any full-screen format
  CreateBannerView,
  LoadBanner,
  ShowBanner,
  HideBanner,
  DestroyBanner,
};
const char* FakeAdCallName(FakeAdCall call);

struct FakeAdCallRecord {
  FakeAdCall call;
  std::string adUnitId;  // empty for the calls without a unit

  bool operator==(const FakeAdCallRecord&) const = default;
};
// "LoadInterstitialAd unit-1": readable in assertion messages.
std::string ToString(const FakeAdCallRecord& record);

// Shared by the service and the objects it hands out.
class FakeAdCallLog {
 public:
  void Add(FakeAdCall call, std::string adUnitId);
  std::vector<FakeAdCallRecord> Records() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<FakeAdCallRecord> records_;
};

// The scripting common to the three full-screen formats. Each event method returns whether the
// handler was reached (false once the ad is destroyed or when no handler is attached).
template <class Interface>
class FakeFullScreenAd : public Interface {
 public:
  FakeFullScreenAd(std::shared_ptr<FakeAdCallLog> log, std::string adUnitId)
      : log_(std::move(log)), adUnitId_(std::move(adUnitId)) {}

  std::string AdUnitId() const override { return adUnitId_; }
  bool CanShowAd() const override {
    std::lock_guard lock(mutex_);
    return canShow_ && !destroyed_;
  }
  void Destroy() override {
    log_->Add(FakeAdCall::DestroyAd, adUnitId_);
    std::lock_guard lock(mutex_);
    destroyed_ = true;
  }

  // Scripting. An ad can be shown until it is shown once or the test says otherwise.
  void SetCanShow(bool canShow) {
    std::lock_guard lock(mutex_);
    canShow_ = canShow;
  }
  bool IsDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
  }
  int ShowCount() const {
    std::lock_guard lock(mutex_);
    return showCount_;
  }
  bool Open() {
    return Raise([](const auto& h) { return Call(h.fullScreenContentOpened); });
  }
  bool Close() {
    return Raise([](const auto& h) { return Call(h.fullScreenContentClosed); });
  }
  bool FailToShow(AdError error = {AdErrorCode::AdNotReady, "scripted failure to show"}) {
    return Raise([&](const auto& h) { return Call(h.fullScreenContentFailed, error); });
  }
  bool Pay(AdValue value = {1000, "USD", AdValuePrecision::Estimated}) {
    return Raise([&](const auto& h) { return Call(h.paid, value); });
  }
  bool RecordImpression() {
    return Raise([](const auto& h) { return Call(h.impressionRecorded); });
  }
  bool Click() {
    return Raise([](const auto& h) { return Call(h.clicked); });
  }

 protected:
  // Records the show and makes the ad used up.
  void NoteShow() {
    log_->Add(FakeAdCall::ShowAd, adUnitId_);
    std::lock_guard lock(mutex_);
    ++showCount_;
    canShow_ = false;
  }
  template <class Fn, class... Args>
  static bool Call(const Fn& handler, const Args&... args) {
    if (!handler) return false;
    handler(args...);
    return true;
  }
  template <class Event>
  bool Raise(Event event) {
    if (IsDestroyed()) return false;
    return event(this->CopyHandlers());
  }

  mutable std::mutex mutex_;

 private:
  std::shared_ptr<FakeAdCallLog> log_;
  std::string adUnitId_;
  bool canShow_ = true;
  bool destroyed_ = false;
  int showCount_ = 0;
};

class FakeAppOpenAd final : public FakeFullScreenAd<AppOpenAd> {
 public:
  using FakeFullScreenAd::FakeFullScreenAd;
  void Show() override { NoteShow(); }
};

class FakeInterstitialAd final : public FakeFullScreenAd<InterstitialAd> {
 public:
  using FakeFullScreenAd::FakeFullScreenAd;
  void Show() override { NoteShow(); }
};

class FakeRewardedAd final : public FakeFullScreenAd<RewardedAd> {
 public:
  using FakeFullScreenAd::FakeFullScreenAd;
  void Show(EarnedRewardCallback onUserEarnedReward) override;
  Reward GetRewardItem() const override;

  // Calls the earned-reward callback of the latest Show; false when there was none or the ad
  // is destroyed.
  bool EarnReward();

 private:
  EarnedRewardCallback onReward_;
  Reward reward_{"coins", 10};
};

class FakeBannerView final : public BannerView {
 public:
  FakeBannerView(std::shared_ptr<FakeAdCallLog> log, std::string adUnitId, AdSize size,
                 AdPosition position);

  std::string AdUnitId() const override { return adUnitId_; }
  AdSize Size() const override { return size_; }
  AdPosition Position() const override { return position_; }
  void LoadAd(const AdRequest& request) override;
  void Show() override;
  void Hide() override;
  void Destroy() override;

  // Scripting: answer the latest LoadAd. False when no load is waiting or the view is destroyed.
  bool CompleteLoad();
  bool FailLoad(AdError error = {AdErrorCode::NoFill, "scripted no fill"});
  bool Pay(AdValue value = {1000, "USD", AdValuePrecision::Estimated});
  bool RecordImpression();
  bool Click();

  int LoadCount() const;
  bool IsLoaded() const;
  bool IsHidden() const;
  bool IsDestroyed() const;
  // What a player would see: loaded, not hidden, not destroyed.
  bool IsVisible() const;

 private:
  template <class Event>
  bool Raise(Event event);

  std::shared_ptr<FakeAdCallLog> log_;
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
  mutable std::mutex mutex_;
  int loadCount_ = 0;
  bool loadPending_ = false;
  bool loaded_ = false;
  bool hidden_ = false;
  bool destroyed_ = false;
};

class FakeAdService final : public AdService {
 public:
  FakeAdService();

  void Initialize(InitializationCallback onComplete) override;
  int SubscribeAppState(AppStateHandler handler) override;
  void UnsubscribeAppState(int subscriptionId) override;
  // Delivers to every subscriber at once, every time (no filtering of repeats).
  void NotifyAppState(AppState state) override;
  void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                     const AdRequest& request, AdLoadCallback<AppOpenAd> onLoaded) override;
  void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> onLoaded) override;
  void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                      AdLoadCallback<RewardedAd> onLoaded) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;

  // ---- scripting ----
  // Answers every Initialize made so far with `adapters`; returns how many were answered.
  int CompleteInitialization(const AdapterStatusMap& adapters);
  int PendingInitializations() const;
  int AppStateSubscribers() const;

  // Loads waiting for an answer, oldest first, per full-screen format.
  int PendingLoads(AdFormat format) const;
  std::optional<std::string> PendingLoadUnit(AdFormat format) const;   // of the oldest
  std::optional<ScreenOrientation> PendingAppOpenOrientation() const;  // of the oldest
  // Answers the oldest load of the format with a new ad (nothing when none is waiting).
  std::shared_ptr<FakeAppOpenAd> SucceedAppOpenLoad();
  std::shared_ptr<FakeInterstitialAd> SucceedInterstitialLoad();
  std::shared_ptr<FakeRewardedAd> SucceedRewardedLoad();
  // Answers the oldest load of the format as a failure: with `error` (or none) and, when
  // `withAd`, an ad as well, for the "ad and error" case. False when none is waiting.
  bool FailLoad(AdFormat format,
                std::optional<AdError> error = AdError{AdErrorCode::NoFill, "scripted no fill"},
                bool withAd = false);

  // The latest banner view of a unit, or nothing.
  std::shared_ptr<FakeBannerView> LatestBannerView(std::string_view adUnitId) const;

  std::vector<FakeAdCallRecord> Calls() const { return log_->Records(); }
  // How many calls of that kind, for any unit or for `adUnitId` only.
  int CountCalls(FakeAdCall call, std::optional<std::string_view> adUnitId = std::nullopt) const;
  void ClearCalls() { log_->Clear(); }

 private:
  struct PendingLoad {
    AdFormat format;
    std::string adUnitId;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    AdLoadCallback<AppOpenAd> appOpen;
    AdLoadCallback<InterstitialAd> interstitial;
    AdLoadCallback<RewardedAd> rewarded;
  };
  std::optional<PendingLoad> TakeOldest(AdFormat format);

  std::shared_ptr<FakeAdCallLog> log_;
  mutable std::mutex mutex_;
  std::vector<InitializationCallback> initializations_;
  std::vector<std::pair<int, AppStateHandler>> subscribers_;
  int nextSubscription_ = 1;
  std::deque<PendingLoad> loads_;
  std::vector<std::shared_ptr<FakeBannerView>> banners_;
};

}  // namespace heelwell::services
