#include "game/ads/ads_inapp_manager.hpp"

#include <algorithm>

#include "engine/content/scene_manager.hpp"
#include "engine/core/main_thread_queue.hpp"
#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/notices/open_link.hpp"
#include "game/state/settings_keys.hpp"
#include "services/app/app_service.hpp"

namespace heelwell::services {

const engine::EnumDesc& DescribeEnum(AdPosition*) {
  static const engine::EnumDesc d{"AdPosition",
                                  {{"Top", static_cast<int>(AdPosition::Top)},
                                   {"Bottom", static_cast<int>(AdPosition::Bottom)},
                                   {"TopLeft", static_cast<int>(AdPosition::TopLeft)},
                                   {"TopRight", static_cast<int>(AdPosition::TopRight)},
                                   {"BottomLeft", static_cast<int>(AdPosition::BottomLeft)},
                                   {"BottomRight", static_cast<int>(AdPosition::BottomRight)},
                                   {"Center", static_cast<int>(AdPosition::Center)}}};
  return d;
}

const engine::EnumDesc& DescribeEnum(ScreenOrientation*) {
  static const engine::EnumDesc d{"ScreenOrientation",
                                  {{"Portrait", static_cast<int>(ScreenOrientation::Portrait)},
                                   {"Landscape", static_cast<int>(ScreenOrientation::Landscape)}}};
  return d;
}

}  // namespace heelwell::services

namespace heelwell::game {

using engine::Log;
using engine::Str;

namespace {

const engine::Registrar<AdsInappManager> kRegister("AdsInappManager");

bool Held(const std::shared_ptr<services::FullScreenAd>& ad) {
  return ad && ad->CanShowAd();
}

// A load succeeds only with an ad and no error; an ad that comes with an error is not kept.
template <class Ad>
bool LoadSucceeded(const std::shared_ptr<Ad>& ad, const std::optional<services::AdError>& error) {
  return ad && !error;
}

template <class Ad>
void DestroyIfAny(const std::shared_ptr<Ad>& ad) {
  if (ad) ad->Destroy();
}

void CheckLinkTable(const std::vector<std::string>& table, const char* field,
                    engine::CheckContext& ctx) {
  if (table.size() != static_cast<size_t>(AdsInappManager::kStoreCount)) {
    ctx.Error(Str(field, " holds ", table.size(), " addresses; one per store (",
                  AdsInappManager::kStoreCount, ") is expected"));
    return;
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string problem = services::CheckOpenableUrl(table[i], services::Platform::Android);
    if (!problem.empty()) ctx.Error(Str(field, "[", i, "] '", table[i], "': ", problem));
  }
}

}  // namespace

const engine::EnumDesc& DescribeEnum(AdsInappManager::Stores*) {
  using S = AdsInappManager::Stores;
  static const engine::EnumDesc d{"Stores",
                                  {{"Harrowfen", static_cast<int>(S::Harrowfen)},
                                   {"Quillomar", static_cast<int>(S::Quillomar)},
                                   {"Tessaly", static_cast<int>(S::Tessaly)},
                                   {"Brennock", static_cast<int>(S::Brennock)},
                                   {"Vardello", static_cast<int>(S::Vardello)},
                                   {"Ostrune", static_cast<int>(S::Ostrune)},
                                   {"Kelvarra", static_cast<int>(S::Kelvarra)},
                                   {"Nimbrose", static_cast<int>(S::Nimbrose)},
                                   {"Corvale", static_cast<int>(S::Corvale)},
                                   {"Pendrick", static_cast<int>(S::Pendrick)},
                                   {"Lissandor", static_cast<int>(S::Lissandor)}}};
  return d;
}

AdsInappManager::AdsInappManager() : mailbox_(std::make_shared<Mailbox>()) {}

AdsInappManager::~AdsInappManager() {
  // A manager that never woke (a template copy) has nothing to release; OnDestroy did the rest.
  std::lock_guard lock(mailbox_->mutex);
  mailbox_->queue = nullptr;
  mailbox_->rewardFlag = nullptr;
}

void AdsInappManager::Describe(engine::TypeInfo<AdsInappManager>& t) {
  t.Field("admobAppID", &AdsInappManager::admobAppID)
      .Field("admobBannerID", &AdsInappManager::admobBannerID)
      .Field("admobRewardedID", &AdsInappManager::admobRewardedID)
      .Field("admobAppOpenAdID", &AdsInappManager::admobAppOpenAdID)
      .Field("admobInterstitialID1", &AdsInappManager::admobInterstitialID1)
      .Field("admobBannerMRECID", &AdsInappManager::admobBannerMRECID)
      .Field("selectStore", &AdsInappManager::selectStore)
      .Field("usingRewardedAd", &AdsInappManager::usingRewardedAd)
      .Field("usingBannerAd", &AdsInappManager::usingBannerAd)
      .Field("usingMREC", &AdsInappManager::usingMREC)
      .Field("MRECBannerPosition", &AdsInappManager::MRECBannerPosition)
      .Field("isUsingAdaptiveBanner", &AdsInappManager::isUsingAdaptiveBanner)
      .Field("selectAdmobAdPosition", &AdsInappManager::selectAdmobAdPosition)
      .Field("loadingAdPanel", &AdsInappManager::loadingAdPanel)
      .Field("noAdAvailablePanel", &AdsInappManager::noAdAvailablePanel)
      .Field("privacyPolicyUrls", &AdsInappManager::privacyPolicyUrls)
      .Field("moreGamesUrls", &AdsInappManager::moreGamesUrls)
      .Field("rateUsUrlPrefix", &AdsInappManager::rateUsUrlPrefix)
      // Invoked by name after a delay (start-up and the retry rule).
      .Method("RequestAppOpenAd", &AdsInappManager::RequestAppOpenAd)
      .Method("RequestAdmobInterstitial", &AdsInappManager::RequestAdmobInterstitial)
      .Method("RequestAdmobRewardedAd", &AdsInappManager::RequestAdmobRewardedAd)
      .Method("RequestAdmobBanner", &AdsInappManager::RequestAdmobBanner)
      .Method("RequestAdmobMREC", &AdsInappManager::RequestAdmobMREC)
      // Targets of buttons and authored events.
      .Method("ShowBanner", &AdsInappManager::ShowBanner)
      .Method("HideBanner", &AdsInappManager::HideBanner)
      .Method("ShowMREC", &AdsInappManager::ShowMREC)
      .Method("HideMREC", &AdsInappManager::HideMREC)
      .Method("ShowInterstitial", &AdsInappManager::ShowInterstitial)
      .Method("FetchAndCheckRewardedAd", &AdsInappManager::FetchAndCheckRewardedAd)
      .Method("GetReward", &AdsInappManager::GetReward)
      .Method("PrivacyPolicy", &AdsInappManager::PrivacyPolicy)
      .Method("MoreGames", &AdsInappManager::MoreGames)
      .Method("RateUs", &AdsInappManager::RateUs)
      .Check([](const AdsInappManager& m, engine::CheckContext& ctx) {
        CheckLinkTable(m.privacyPolicyUrls, "privacyPolicyUrls", ctx);
        CheckLinkTable(m.moreGamesUrls, "moreGamesUrls", ctx);
        const std::string problem =
            services::CheckOpenableUrl(m.rateUsUrlPrefix, services::Platform::Android);
        if (!problem.empty()) ctx.Error("rateUsUrlPrefix '" + m.rateUsUrlPrefix + "': " + problem);
        if (!m.loadingAdPanel.WasSet())
          ctx.Missing("loadingAdPanel (shown while an ad is prepared)");
        if (!m.noAdAvailablePanel.WasSet())
          ctx.Missing("noAdAvailablePanel (shown when no ad can be shown)");
      });
}

// ---- helpers -------------------------------------------------------------------------------

services::AdService* AdsInappManager::Service() const {
  return world().GetService<services::AdService>();
}

services::AppService* AdsInappManager::App() const {
  return world().GetService<services::AppService>();
}

std::function<void(AdsInappManager::Task)> AdsInappManager::Poster() const {
  return [box = mailbox_, self = engine::Ref<AdsInappManager>(this)](Task task) {
    std::lock_guard lock(box->mutex);
    if (!box->queue) return;  // the manager is gone; nothing may reach it any more
    box->queue->Post([self, task = std::move(task)] {
      if (AdsInappManager* m = self.Get())
        m->world().Guard(m, "ad service callback", [&] { task(*m); });
    });
  };
}

services::ScreenOrientation AdsInappManager::CurrentOrientation() const {
  return world().screenHeight() >= world().screenWidth() ? services::ScreenOrientation::Portrait
                                                         : services::ScreenOrientation::Landscape;
}

bool AdsInappManager::IsRegisteredInstance() const {
  return instance.Get() == this;
}

float AdsInappManager::RetryDelaySeconds(int32_t counter) {
  const int exponent = std::clamp(counter, 0, kMaxRetryExponent);
  return static_cast<float>(1 << exponent);
}

void AdsInappManager::ApplyRetry(int32_t& counter, const char* method) {
  ++counter;
  Invoke(method, RetryDelaySeconds(counter));
}

// ---- lifecycle ------------------------------------------------------------------------------

void AdsInappManager::Awake() {
  if (instance) {
    // A later copy (a scene that holds the manager again): the first one keeps serving.
    SetEnabled(false);
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  world().scenes().DontDestroyOnLoad(gameObject());
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->queue = &world().mainThread();
    mailbox_->rewardFlag = &userGrantedReward;
  }
  if (services::AdService* service = Service()) {
    auto post = Poster();
    appStateSubscription_ = service->SubscribeAppState([post](services::AppState state) {
      post([state](AdsInappManager& m) { m.OnAppStateChanged(state); });
    });
  } else {
    Log::Error("AdsInappManager: no advertising service; ads stay off");
  }
}

void AdsInappManager::Start() {
  if (!IsRegisteredInstance()) return;
  appOpenAdOrientation = CurrentOrientation();
  if (usingBannerAd) isBannerShowing = true;
  InitializeGoogleAds();
}

void AdsInappManager::LateUpdate() {
  if (userGrantedReward.exchange(false)) GetReward();
  // The manager opens the publisher's pages and lasts the whole run: it hears of the ones that
  // failed to open after all.
  if (IsRegisteredInstance()) NoticeFailedLinks(world());
}

void AdsInappManager::OnDestroy() {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->queue = nullptr;
    mailbox_->rewardFlag = nullptr;
  }
  if (!IsRegisteredInstance()) return;
  if (services::AdService* service = Service(); service && appStateSubscription_ != 0)
    service->UnsubscribeAppState(appStateSubscription_);
  appStateSubscription_ = 0;
  // The manager owns its ads: none outlives it.
  DestroyIfAny(bannerView);
  DestroyIfAny(bannerMREC);
  DestroyIfAny(interstitial);
  DestroyIfAny(appOpenAd);
  DestroyIfAny(rewardedAd);
  bannerView.reset();
  bannerMREC.reset();
  interstitial.reset();
  appOpenAd.reset();
  rewardedAd.reset();
}

// ---- start-up and app-open ads ---------------------------------------------------------------

void AdsInappManager::InitializeGoogleAds() {
  services::AdService* service = Service();
  if (!service) return;
  auto post = Poster();
  service->Initialize([post](const services::AdapterStatusMap& adapters) {
    post([adapters](AdsInappManager& m) {
      bool anyReady = false;
      for (const auto& [name, status] : adapters) {
        switch (status.state) {
          case services::AdapterState::NotReady:
            Log::Error("Adapter: " + name + " not ready.");
            break;
          case services::AdapterState::Ready:
            Log::Error("Adapter: " + name + " is initialized.");
            anyReady = true;
            break;
        }
      }
      if (!anyReady) return;
      m.isAdmobInitialized = true;
      m.RequestAdmobInterstitial();
      if (m.usingBannerAd) m.Invoke("RequestAdmobBanner", kBannerStartDelay);
      if (m.usingMREC) m.Invoke("RequestAdmobMREC", kMrecStartDelay);
      m.Invoke("RequestAppOpenAd", kAppOpenStartDelay);
    });
  });
}

void AdsInappManager::RequestAppOpenAd() {
  services::AdService* service = Service();
  if (!service) return;
  if (appOpenAd) {
    appOpenAd->Destroy();
    appOpenAd.reset();
  }
  auto post = Poster();
  service->LoadAppOpenAd(
      admobAppOpenAdID, appOpenAdOrientation, services::AdRequest{},
      [post](std::shared_ptr<services::AppOpenAd> ad, std::optional<services::AdError> error) {
        post([ad, error](AdsInappManager& m) {
          if (!LoadSucceeded(ad, error)) {
            DestroyIfAny(ad);
            if (error) Log::Warning("App-open ad failed to load: " + services::Describe(*error));
            m.ApplyRetry(m.appopenRefreshMultiplier, "RequestAppOpenAd");
            return;
          }
          // Two loads may be in flight; the older ad is released before it is replaced.
          if (m.appOpenAd && m.appOpenAd != ad) m.appOpenAd->Destroy();
          m.appOpenAd = ad;
          m.RegisterEventHandlers(ad);
          m.appopenRefreshMultiplier = 1;
        });
      });
}

bool AdsInappManager::IsAdAvailableAppOpen() const {
  return Held(appOpenAd);
}

engine::Sequence AdsInappManager::PermitAppOpenAdShow() {
  co_await engine::Wait(kAppOpenPermitDelay);
  showAppOpenAd = true;
}

void AdsInappManager::OnAppStateChanged(services::AppState state) {
  if (state == services::AppState::Foreground && Held(appOpenAd)) ShowAdIfAvailable();
}

void AdsInappManager::ShowAdIfAvailable() {
  if (!showAppOpenAd || isShowingAd || !IsAdAvailableAppOpen()) return;
  FullScreenAdShown();
  appOpenAd->Show();
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::AppOpenAd>& ad) {
  auto post = Poster();
  // The handlers hold the ad weakly: the ad holds its handlers.
  std::weak_ptr<services::AppOpenAd> weak = ad;
  ad->SetOnAdFullScreenContentOpened(
      [post] { post([](AdsInappManager& m) { m.isShowingAd = true; }); });
  ad->SetOnAdFullScreenContentClosed([post, weak] {
    post([weak](AdsInappManager& m) {
      auto shown = weak.lock();
      DestroyIfAny(shown);
      if (m.appOpenAd == shown) m.appOpenAd.reset();
      m.isShowingAd = false;
      m.FullScreenAdGone();
      m.RequestAppOpenAd();
      m.StartSequence(m.PermitAppOpenAdShow());
    });
  });
  ad->SetOnAdFullScreenContentFailed([post, weak](const services::AdError& error) {
    Log::Warning("App-open ad failed to show: " + services::Describe(error));
    post([weak](AdsInappManager& m) {
      auto failed = weak.lock();
      DestroyIfAny(failed);
      if (m.appOpenAd == failed) m.appOpenAd.reset();
      m.FullScreenAdGone();
      m.RequestAppOpenAd();
    });
  });
}

// ---- banner and medium rectangle -------------------------------------------------------------

void AdsInappManager::ShowBanner() {
  isBannerShowing = true;
  if (bannerView)
    bannerView->Show();
  else
    RequestAdmobBanner();
}

void AdsInappManager::HideBanner() {
  isBannerShowing = false;
  if (bannerView) bannerView->Hide();
}

void AdsInappManager::ShowMREC() {
  isMRECShowing = true;
  if (bannerMREC) bannerMREC->Show();
}

void AdsInappManager::HideMREC() {
  isMRECShowing = false;
  if (bannerMREC) bannerMREC->Hide();
}

void AdsInappManager::RequestAdmobBanner() {
  services::AdService* service = Service();
  if (!service) return;
  if (bannerView) {
    bannerView->Destroy();
    bannerView.reset();
  }
  const services::AdSize size = isUsingAdaptiveBanner
                                    ? services::AdSize::AnchoredAdaptive(CurrentOrientation())
                                    : services::AdSize::Banner();
  bannerView = service->CreateBannerView(admobBannerID, size, selectAdmobAdPosition);
  if (!bannerView) return;
  // Handlers first: a view may answer its load before LoadAd returns.
  ListenToAdEvents();
  bannerView->LoadAd(services::AdRequest{});
}

void AdsInappManager::ListenToAdEvents() {
  if (!bannerView) return;
  auto post = Poster();
  std::weak_ptr<services::BannerView> weak = bannerView;
  bannerView->SetOnBannerAdLoaded([post, weak] {
    post([weak](AdsInappManager& m) {
      // A view replaced meanwhile was destroyed with its news.
      if (!m.bannerView || m.bannerView != weak.lock()) return;
      m.bannerRefreshMultiplier = 1;
      if (!m.isBannerShowing) m.HideBanner();
    });
  });
  bannerView->SetOnBannerAdLoadFailed([post, weak](const services::AdError& error) {
    Log::Warning("Banner failed to load: " + services::Describe(error));
    post([weak](AdsInappManager& m) {
      if (!m.bannerView || m.bannerView != weak.lock()) return;
      m.bannerView->Destroy();
      m.bannerView.reset();
      m.ApplyRetry(m.bannerRefreshMultiplier, "RequestAdmobBanner");
    });
  });
}

void AdsInappManager::RequestAdmobMREC() {
  services::AdService* service = Service();
  if (!service) return;
  if (bannerMREC) {
    bannerMREC->Destroy();
    bannerMREC.reset();
  }
  bannerMREC = service->CreateBannerView(admobBannerMRECID, services::AdSize::MediumRectangle(),
                                         MRECBannerPosition);
  if (!bannerMREC) return;
  ListenToAdEventsmrec();
  bannerMREC->LoadAd(services::AdRequest{});
}

void AdsInappManager::ListenToAdEventsmrec() {
  if (!bannerMREC) return;
  auto post = Poster();
  std::weak_ptr<services::BannerView> weak = bannerMREC;
  bannerMREC->SetOnBannerAdLoaded([post, weak] {
    post([weak](AdsInappManager& m) {
      if (!m.bannerMREC || m.bannerMREC != weak.lock()) return;
      m.mrecRefreshMultiplier = 1;
      if (!m.isMRECShowing) m.HideMREC();
    });
  });
  bannerMREC->SetOnBannerAdLoadFailed([post, weak](const services::AdError& error) {
    Log::Warning("Medium rectangle failed to load: " + services::Describe(error));
    post([weak](AdsInappManager& m) {
      if (!m.bannerMREC || m.bannerMREC != weak.lock()) return;
      m.bannerMREC->Destroy();
      m.bannerMREC.reset();
      m.ApplyRetry(m.mrecRefreshMultiplier, "RequestAdmobMREC");
    });
  });
}

// ---- interstitials ---------------------------------------------------------------------------

void AdsInappManager::ShowInterstitial() {
  if (IsInterstitialReady()) {
    if (auto* panel = loadingAdPanel.Get()) panel->SetActive(true);
    StartSequence(ShowingInterstitial());
  } else if (isAdmobInitialized) {
    RequestAdmobInterstitial();
  }
}

bool AdsInappManager::IsInterstitialReady() const {
  return Held(interstitial);
}

void AdsInappManager::RequestAdmobInterstitial() {
  if (Held(interstitial) || isInterstitial1Loading) return;
  services::AdService* service = Service();
  if (!service) return;
  if (interstitial) {
    interstitial->Destroy();
    interstitial.reset();
  }
  isInterstitial1Loading = true;
  auto post = Poster();
  service->LoadInterstitialAd(
      admobInterstitialID1, services::AdRequest{},
      [post](std::shared_ptr<services::InterstitialAd> ad, std::optional<services::AdError> error) {
        post([ad, error](AdsInappManager& m) {
          m.isInterstitial1Loading = false;
          if (!LoadSucceeded(ad, error)) {
            DestroyIfAny(ad);
            if (error) Log::Warning("Interstitial failed to load: " + services::Describe(*error));
            m.ApplyRetry(m.interstitialRefreshMultiplier, "RequestAdmobInterstitial");
            return;
          }
          if (m.interstitial && m.interstitial != ad) m.interstitial->Destroy();
          m.interstitial = ad;
          m.RegisterEventHandlers(ad);
          m.interstitialRefreshMultiplier = 1;
        });
      });
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::InterstitialAd>& ad) {
  auto post = Poster();
  std::weak_ptr<services::InterstitialAd> weak = ad;
  // Closed and failed to show end the same way: panel down, next ad, gate open 3 s later.
  auto finish = [weak](AdsInappManager& m) {
    auto done = weak.lock();
    DestroyIfAny(done);
    if (m.interstitial == done) m.interstitial.reset();
    m.FullScreenAdGone();
    if (auto* panel = m.loadingAdPanel.Get()) panel->SetActive(false);
    m.RequestAdmobInterstitial();
    m.StartSequence(m.PermitAppOpenAdShow());
  };
  ad->SetOnAdFullScreenContentClosed([post, finish] { post(finish); });
  ad->SetOnAdFullScreenContentFailed([post, finish](const services::AdError& error) {
    Log::Warning("Interstitial failed to show: " + services::Describe(error));
    post(finish);
  });
}

engine::Sequence AdsInappManager::ShowingInterstitial() {
  co_await engine::WaitRealtime(kInterstitialWait);
  showAppOpenAd = false;
  if (Held(interstitial)) {
    FullScreenAdShown();
    interstitial->Show();
  } else {
    if (auto* panel = loadingAdPanel.Get()) panel->SetActive(false);
    StartSequence(HideNoAdPanel());
  }
}

engine::Sequence AdsInappManager::HideNoAdPanel() {
  if (auto* panel = noAdAvailablePanel.Get()) panel->SetActive(true);
  co_await engine::Wait(kNoAdPanelTime);
  if (auto* panel = noAdAvailablePanel.Get()) panel->SetActive(false);
}

// ---- rewarded ads and rewards ----------------------------------------------------------------

void AdsInappManager::FetchAndCheckRewardedAd(const std::string& rewardID) {
  if (IsRewardedAvailable()) {
    ShowRewardedAd(rewardID);
    return;
  }
  if (isLoadingRewarded) return;
  if (auto* panel = loadingAdPanel.Get()) panel->SetActive(true);
  CheckAdmobRewarded();
  StartSequence(Wait5SecondsForRewardedAd(rewardID));
}

void AdsInappManager::GetReward() {
  GameManager* level = GameManager::instance.Get();
  if (!level) return;
  const std::string kind = world().store().GetString(keys::kRewardType);
  if (kind == keys::kRewardCoins)
    level->AddCoins(kRewardCoins);
  else if (kind == keys::kRewardTime)
    level->AddTime(kRewardSeconds);
}

void AdsInappManager::CheckAdmobRewarded() {
  if (isAdmobInitialized && !isLoadingRewarded) RequestAdmobRewardedAd();
}

void AdsInappManager::RequestAdmobRewardedAd() {
  if (Held(rewardedAd)) return;
  services::AdService* service = Service();
  if (!service) return;
  isLoadingRewarded = true;
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  auto post = Poster();
  service->LoadRewardedAd(
      admobRewardedID, services::AdRequest{},
      [post](std::shared_ptr<services::RewardedAd> ad, std::optional<services::AdError> error) {
        post([ad, error](AdsInappManager& m) {
          m.isLoadingRewarded = false;
          if (!LoadSucceeded(ad, error)) {
            DestroyIfAny(ad);
            if (error) Log::Warning("Rewarded ad failed to load: " + services::Describe(*error));
            m.ApplyRetry(m.rewardedRefreshMultiplier, "RequestAdmobRewardedAd");
            return;
          }
          if (m.rewardedAd && m.rewardedAd != ad) m.rewardedAd->Destroy();
          m.rewardedAd = ad;
          m.RegisterEventHandlers(ad);
          m.rewardedRefreshMultiplier = 1;
        });
      });
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::RewardedAd>& ad) {
  auto post = Poster();
  std::weak_ptr<services::RewardedAd> weak = ad;
  ad->SetOnAdFullScreenContentClosed([post, weak] {
    post([weak](AdsInappManager& m) {
      auto shown = weak.lock();
      DestroyIfAny(shown);
      if (m.rewardedAd == shown) m.rewardedAd.reset();
      m.FullScreenAdGone();
      m.RequestAdmobRewardedAd();
      if (auto* panel = m.loadingAdPanel.Get()) panel->SetActive(false);
    });
  });
  // A failure to show changes nothing else: the next request finds the ad unusable and replaces
  // it.
  ad->SetOnAdFullScreenContentFailed([post](const services::AdError& error) {
    Log::Warning("Rewarded ad failed to show: " + services::Describe(error));
    post([](AdsInappManager& m) { m.FullScreenAdGone(); });
  });
}

bool AdsInappManager::IsRewardedAvailable() const {
  return Held(rewardedAd);
}

bool AdsInappManager::isAdmobRewardedAdAvailable() const {
  return Held(rewardedAd);
}

engine::Sequence AdsInappManager::Wait5SecondsForRewardedAd(std::string s) {
  isWaitingForRewarded = true;
  co_await engine::Wait(kRewardedWait);
  isWaitingForRewarded = false;
  if (auto* panel = loadingAdPanel.Get()) panel->SetActive(false);
  if (IsRewardedAvailable())
    ShowRewardedAd(s);
  else
    StartSequence(HideNoAdPanel());
}

void AdsInappManager::ShowRewardedAd(const std::string& s) {
  if (!rewardedAd) return;
  sName = s;
  showAppOpenAd = false;
  FullScreenAdShown();
  // Runs on a service thread: only the flag, the grant waits for the late pass.
  rewardedAd->Show([box = mailbox_](const services::Reward&) {
    std::lock_guard lock(box->mutex);
    if (box->rewardFlag) box->rewardFlag->store(true);
  });
}

bool AdsInappManager::CoversScreen() const {
  const auto up = [](const engine::Ref<engine::GameObject>& panel) {
    return panel.Get() && panel->activeInHierarchy();
  };
  return fullScreenAdsShown_ > 0 || up(loadingAdPanel) || up(noAdAvailablePanel);
}

// ---- publisher links -------------------------------------------------------------------------

void AdsInappManager::OpenStoreLink(const std::vector<std::string>& table, const char* what) {
  services::AppService* app = App();
  if (!app) {
    Log::Error(Str("AdsInappManager: no app service to open the ", what, " page"));
    return;
  }
  const int index = static_cast<int>(selectStore);
  const bool known = index >= 0 && index < kStoreCount && static_cast<size_t>(index) < table.size();
  OpenLink(world(), known ? table[static_cast<size_t>(index)] : std::string());
}

void AdsInappManager::PrivacyPolicy() {
  OpenStoreLink(privacyPolicyUrls, "privacy");
}

void AdsInappManager::MoreGames() {
  OpenStoreLink(moreGamesUrls, "more-games");
}

void AdsInappManager::RateUs() {
  services::AppService* app = App();
  if (!app || app->RunningPlatform() != services::Platform::Android) return;
  OpenLink(world(), rateUsUrlPrefix + app->ApplicationIdentifier());
}

}  // namespace heelwell::game
