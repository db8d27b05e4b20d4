#include "support/fake_ad_service.hpp"

#include <algorithm>
#include <utility>

namespace heelwell::services {

const char* FakeAdCallName(FakeAdCall call) {
  switch (call) {
    case FakeAdCall::Initialize:
      return "Initialize";
    case FakeAdCall::SubscribeAppState:
      return "SubscribeAppState";
    case FakeAdCall::UnsubscribeAppState:
      return "UnsubscribeAppState";
    case FakeAdCall::LoadAppOpenAd:
      return "LoadAppOpenAd";
    case FakeAdCall::LoadInterstitialAd:
      return "LoadInterstitialAd";
    case FakeAdCall::LoadRewardedAd:
      return "LoadRewardedAd";
    case FakeAdCall::ShowAd:
      return "ShowAd";
    case FakeAdCall::DestroyAd:
      return "DestroyAd";
    case FakeAdCall::CreateBannerView:
      return "CreateBannerView";
    case FakeAdCall::LoadBanner:
      return "LoadBanner";
    case FakeAdCall::ShowBanner:
      return "ShowBanner";
    case FakeAdCall::HideBanner:
      return "HideBanner";
    case FakeAdCall::DestroyBanner:
      return "DestroyBanner";
  }
  return "?";
}

std::string ToString(const FakeAdCallRecord& record) {
  std::string text = FakeAdCallName(record.call);
  if (!record.adUnitId.empty()) text += " " + record.adUnitId;
  return text;
}

void FakeAdCallLog::Add(FakeAdCall call, std::string adUnitId) {
  std::lock_guard lock(mutex_);
  records_.push_back({call, std::move(adUnitId)});
}

std::vector<FakeAdCallRecord> FakeAdCallLog::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void FakeAdCallLog::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

// ---- rewarded ad ----------------------------------------------------------------------------

void FakeRewardedAd::Show(EarnedRewardCallback onUserEarnedReward) {
  NoteShow();
  std::lock_guard lock(mutex_);
  onReward_ = std::move(onUserEarnedReward);
}

Reward FakeRewardedAd::GetRewardItem() const {
  std::lock_guard lock(mutex_);
  return reward_;
}

bool FakeRewardedAd::EarnReward() {
  if (IsDestroyed()) return false;
  EarnedRewardCallback onReward;
  Reward reward;
  {
    std::lock_guard lock(mutex_);
    onReward = onReward_;
    reward = reward_;
  }
  if (!onReward) return false;
  onReward(reward);
  return true;
}

// ---- banner view ----------------------------------------------------------------------------

FakeBannerView::FakeBannerView(std::shared_ptr<FakeAdCallLog> log, std::string adUnitId,
                               AdSize size, AdPosition position)
    : log_(std::move(log)), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

void FakeBannerView::LoadAd(const AdRequest& /*request*/) {
  log_->Add(FakeAdCall::LoadBanner, adUnitId_);
  std::lock_guard lock(mutex_);
  ++loadCount_;
  loadPending_ = true;
}

void FakeBannerView::Show() {
  log_->Add(FakeAdCall::ShowBanner, adUnitId_);
  std::lock_guard lock(mutex_);
  hidden_ = false;
}

void FakeBannerView::Hide() {
  log_->Add(FakeAdCall::HideBanner, adUnitId_);
  std::lock_guard lock(mutex_);
  hidden_ = true;
}

void FakeBannerView::Destroy() {
  log_->Add(FakeAdCall::DestroyBanner, adUnitId_);
  std::lock_guard lock(mutex_);
  destroyed_ = true;
}

template <class Event>
bool FakeBannerView::Raise(Event event) {
  if (IsDestroyed()) return false;
  return event(CopyHandlers());
}

bool FakeBannerView::CompleteLoad() {
  {
    std::lock_guard lock(mutex_);
    if (destroyed_ || !loadPending_) return false;
    loadPending_ = false;
    loaded_ = true;
  }
  if (auto loaded = CopyHandlers().loaded) loaded();
  return true;
}

bool FakeBannerView::FailLoad(AdError error) {
  {
    std::lock_guard lock(mutex_);
    if (destroyed_ || !loadPending_) return false;
    loadPending_ = false;
    loaded_ = false;
  }
  if (auto failed = CopyHandlers().loadFailed) failed(error);
  return true;
}

bool FakeBannerView::Pay(AdValue value) {
  return Raise([&](const Handlers& h) { return h.paid ? (h.paid(value), true) : false; });
}

bool FakeBannerView::RecordImpression() {
  return Raise([](const Handlers& h) {
    return h.impressionRecorded ? (h.impressionRecorded(), true) : false;
  });
}

bool FakeBannerView::Click() {
  return Raise([](const Handlers& h) { return h.clicked ? (h.clicked(), true) : false; });
}

int FakeBannerView::LoadCount() const {
  std::lock_guard lock(mutex_);
  return loadCount_;
}

bool FakeBannerView::IsLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

bool FakeBannerView::IsHidden() const {
  std::lock_guard lock(mutex_);
  return hidden_;
}

bool FakeBannerView::IsDestroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}

bool FakeBannerView::IsVisible() const {
  std::lock_guard lock(mutex_);
  return loaded_ && !hidden_ && !destroyed_;
}

// ---- service --------------------------------------------------------------------------------

FakeAdService::FakeAdService() : log_(std::make_shared<FakeAdCallLog>()) {}

void FakeAdService::Initialize(InitializationCallback onComplete) {
  log_->Add(FakeAdCall::Initialize, {});
  std::lock_guard lock(mutex_);
  initializations_.push_back(std::move(onComplete));
}

int FakeAdService::SubscribeAppState(AppStateHandler handler) {
  log_->Add(FakeAdCall::SubscribeAppState, {});
  std::lock_guard lock(mutex_);
  const int id = nextSubscription_++;
  subscribers_.emplace_back(id, std::move(handler));
  return id;
}

void FakeAdService::UnsubscribeAppState(int subscriptionId) {
  log_->Add(FakeAdCall::UnsubscribeAppState, {});
  AppStateHandler dropped;
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                               [&](const auto& entry) { return entry.first == subscriptionId; });
  if (it == subscribers_.end()) return;
  dropped = std::move(it->second);
  subscribers_.erase(it);
}

void FakeAdService::NotifyAppState(AppState state) {
  std::vector<AppStateHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, handler] : subscribers_) handlers.push_back(handler);
  }
  for (const auto& handler : handlers) {
    if (handler) handler(state);
  }
}

void FakeAdService::LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation,
                                  const AdRequest& /*request*/,
                                  AdLoadCallback<AppOpenAd> onLoaded) {
  log_->Add(FakeAdCall::LoadAppOpenAd, adUnitId);
  std::lock_guard lock(mutex_);
  PendingLoad load{AdFormat::AppOpen, adUnitId, orientation, {}, {}, {}};
  load.appOpen = std::move(onLoaded);
  loads_.push_back(std::move(load));
}

void FakeAdService::LoadInterstitialAd(const std::string& adUnitId, const AdRequest& /*request*/,
                                       AdLoadCallback<InterstitialAd> onLoaded) {
  log_->Add(FakeAdCall::LoadInterstitialAd, adUnitId);
  std::lock_guard lock(mutex_);
  PendingLoad load{AdFormat::Interstitial, adUnitId, ScreenOrientation::Portrait, {}, {}, {}};
  load.interstitial = std::move(onLoaded);
  loads_.push_back(std::move(load));
}

void FakeAdService::LoadRewardedAd(const std::string& adUnitId, const AdRequest& /*request*/,
                                   AdLoadCallback<RewardedAd> onLoaded) {
  log_->Add(FakeAdCall::LoadRewardedAd, adUnitId);
  std::lock_guard lock(mutex_);
  PendingLoad load{AdFormat::Rewarded, adUnitId, ScreenOrientation::Portrait, {}, {}, {}};
  load.rewarded = std::move(onLoaded);
  loads_.push_back(std::move(load));
}

std::shared_ptr<BannerView> FakeAdService::CreateBannerView(const std::string& adUnitId,
                                                            AdSize size, AdPosition position) {
  log_->Add(FakeAdCall::CreateBannerView, adUnitId);
  auto view = std::make_shared<FakeBannerView>(log_, adUnitId, size, position);
  std::lock_guard lock(mutex_);
  banners_.push_back(view);
  return view;
}

int FakeAdService::CompleteInitialization(const AdapterStatusMap& adapters) {
  std::vector<InitializationCallback> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(initializations_);
  }
  for (const auto& onComplete : waiting) {
    if (onComplete) onComplete(adapters);
  }
  return static_cast<int>(waiting.size());
}

int FakeAdService::PendingInitializations() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(initializations_.size());
}

int FakeAdService::AppStateSubscribers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(subscribers_.size());
}

int FakeAdService::PendingLoads(AdFormat format) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(loads_.begin(), loads_.end(),
                                        [&](const PendingLoad& l) { return l.format == format; }));
}

std::optional<std::string> FakeAdService::PendingLoadUnit(AdFormat format) const {
  std::lock_guard lock(mutex_);
  for (const PendingLoad& load : loads_) {
    if (load.format == format) return load.adUnitId;
  }
  return std::nullopt;
}

std::optional<ScreenOrientation> FakeAdService::PendingAppOpenOrientation() const {
  std::lock_guard lock(mutex_);
  for (const PendingLoad& load : loads_) {
    if (load.format == AdFormat::AppOpen) return load.orientation;
  }
  return std::nullopt;
}

std::optional<FakeAdService::PendingLoad> FakeAdService::TakeOldest(AdFormat format) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(loads_.begin(), loads_.end(),
                               [&](const PendingLoad& l) { return l.format == format; });
  if (it == loads_.end()) return std::nullopt;
  PendingLoad load = std::move(*it);
  loads_.erase(it);
  return load;
}

std::shared_ptr<FakeAppOpenAd> FakeAdService::SucceedAppOpenLoad() {
  auto load = TakeOldest(AdFormat::AppOpen);
  if (!load) return nullptr;
  auto ad = std::make_shared<FakeAppOpenAd>(log_, load->adUnitId);
  if (load->appOpen) load->appOpen(ad, std::nullopt);
  return ad;
}

std::shared_ptr<FakeInterstitialAd> FakeAdService::SucceedInterstitialLoad() {
  auto load = TakeOldest(AdFormat::Interstitial);
  if (!load) return nullptr;
  auto ad = std::make_shared<FakeInterstitialAd>(log_, load->adUnitId);
  if (load->interstitial) load->interstitial(ad, std::nullopt);
  return ad;
}

std::shared_ptr<FakeRewardedAd> FakeAdService::SucceedRewardedLoad() {
  auto load = TakeOldest(AdFormat::Rewarded);
  if (!load) return nullptr;
  auto ad = std::make_shared<FakeRewardedAd>(log_, load->adUnitId);
  if (load->rewarded) load->rewarded(ad, std::nullopt);
  return ad;
}

bool FakeAdService::FailLoad(AdFormat format, std::optional<AdError> error, bool withAd) {
  auto load = TakeOldest(format);
  if (!load) return false;
  switch (format) {
    case AdFormat::AppOpen:
      if (load->appOpen) {
        load->appOpen(withAd ? std::make_shared<FakeAppOpenAd>(log_, load->adUnitId) : nullptr,
                      error);
      }
      break;
    case AdFormat::Interstitial:
      if (load->interstitial) {
        load->interstitial(
            withAd ? std::make_shared<FakeInterstitialAd>(log_, load->adUnitId) : nullptr, error);
      }
      break;
    case AdFormat::Rewarded:
      if (load->rewarded) {
        load->rewarded(withAd ? std::make_shared<FakeRewardedAd>(log_, load->adUnitId) : nullptr,
                       error);
      }
      break;
    case AdFormat::Banner:
      return false;  // banners are answered on their view
  }
  return true;
}

std::shared_ptr<FakeBannerView> FakeAdService::LatestBannerView(std::string_view adUnitId) const {
  std::lock_guard lock(mutex_);
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
    if ((*it)->AdUnitId() == adUnitId) return *it;
  }
  return nullptr;
}

int FakeAdService::CountCalls(FakeAdCall call, std::optional<std::string_view> adUnitId) const {
  const auto records = log_->Records();
  return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const auto& r) {
    return r.call == call && (!adUnitId || r.adUnitId == *adUnitId);
  }));
}

}  // namespace heelwell::services
