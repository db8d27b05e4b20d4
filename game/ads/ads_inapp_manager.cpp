/*
 * Ties the game to the advertising service: it starts the service, passes ad calls to the slot of
 * their format, and opens the publisher's pages. Awake keeps the first manager as the shared
 * instance and opens the mailbox; Start then initialises the service, whose answer triggers the
 * first ad requests. The service callbacks set up here go through Poster, which turns them into
 * tasks on the main thread's queue. Delayed requests are invoked by name, which ties them to the
 * strings in Describe. OnDestroy closes the mailbox before it drops the ads.
 */
#include "game/ads/ads_inapp_manager.hpp"

#include <algorithm>

#include "engine/content/scene_manager.hpp"
#include "engine/core/main_thread_queue.hpp"
#include "engine/core/world.hpp"
#include "engine/util/log.hpp"
#include "game/notices/open_link.hpp"
#include "services/app/app_service.hpp"

namespace heelwell::services {

// The unnamed pointer only selects the overload and is never read. The table is built on the first
// call and lasts to the end of the program, so the reference stays valid. A new position has to be
// added here by hand.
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

void CheckLinkTable(const std::vector<std::string>& table, const char* field,
                    engine::CheckContext& ctx) {
  // OpenStoreLink picks an address by store index, so a table of another length is reported once
  // as a whole and its entries are not checked.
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
  // OpenStoreLink uses the integer value of the selected store as the index into the link tables,
  // so reordering the enumerators would pair stores with the wrong addresses.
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

// The slots receive this manager while it is still being built. The names RequestAdmobBanner and
// RequestAdmobMREC given here are the ones Describe registers, and the two have to stay equal.
AdsInappManager::AdsInappManager()
    : mailbox_(std::make_shared<Mailbox>()),
      bannerSlot_(*this,
                  {admobBannerID, bannerView, isBannerShowing, bannerRefreshMultiplier,
                   selectAdmobAdPosition, "RequestAdmobBanner", "Banner",
                   /*loadWhenShownWithoutView=*/true, &AdsInappManager::ListenToAdEvents},
                  [this] {
                    // A function instead of a fixed size, so the adaptive flag and the screen's
                    // orientation are read when it is called and not while the manager is being
                    // built.
                    return isUsingAdaptiveBanner
                               ? services::AdSize::AnchoredAdaptive(CurrentOrientation())
                               : services::AdSize::Banner();
                  }),
      mrecSlot_(*this,
                {admobBannerMRECID, bannerMREC, isMRECShowing, mrecRefreshMultiplier,
                 MRECBannerPosition, "RequestAdmobMREC", "Medium rectangle",
                 /*loadWhenShownWithoutView=*/false, &AdsInappManager::ListenToAdEventsmrec},
                [] { return services::AdSize::MediumRectangle(); }),
      appOpenSlot_(*this),
      interstitialSlot_(*this),
      rewardedSlot_(*this) {}

AdsInappManager::~AdsInappManager() {
  // A manager that never woke (a template copy) has nothing to release; OnDestroy did the rest.
  std::lock_guard lock(mailbox_->mutex);
  // Posters handed out earlier may still hold the mailbox; with a null queue they drop their
  // tasks. Taking the mutex lets a post in progress finish first.
  mailbox_->queue = nullptr;
  mailbox_->rewardFlag = nullptr;
}

void AdsInappManager::Describe(engine::TypeInfo<AdsInappManager>& t) {
  // The method strings, not the C++ names, are what Invoke is given, for instance in
  // InitializeGoogleAds, so a renamed method needs its string changed in both places.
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
        // Only the prefix can be checked, as the application identifier is appended when RateUs
        // runs. Android is the platform asked about because RateUs does nothing on others.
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

// Gives the service a function that can outlive this manager: it holds the shared mailbox and a
// Ref, not a bare `this`. A task is checked twice, for an open queue when it is posted and for a
// live manager when it runs, since the manager may go in between.
std::function<void(AdsInappManager::Task)> AdsInappManager::Poster() const {
  return [box = mailbox_, self = engine::Ref<AdsInappManager>(this)](Task task) {
    std::lock_guard lock(box->mutex);
    if (!box->queue) return;  // the manager is gone; nothing may reach it any more
    // Posted with the lock still held, so OnDestroy cannot clear the queue pointer between the
    // test and its use.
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

void AdsInappManager::SetPanel(const engine::Ref<engine::GameObject>& panel, bool active) {
  if (engine::GameObject* go = panel.Get()) go->SetActive(active);
}

bool AdsInappManager::IsRegisteredInstance() const {
  return instance.Get() == this;
}

float AdsInappManager::RetryDelaySeconds(int32_t counter) {
  // The clamp keeps the shift in range for any counter: 0 or less gives 1 second, 3 gives 8 if the
  // limit allows it, and values above kMaxRetryExponent stay at the longest delay.
  const int exponent = std::clamp(counter, 0, kMaxRetryExponent);
  return static_cast<float>(1 << exponent);
}

void AdsInappManager::ApplyRetry(int32_t& counter, const char* method) {
  // Raised before the delay is worked out, so starting from 0 the first retry waits 2 seconds and
  // the second 4, up to the cap.
  ++counter;
  Invoke(method, RetryDelaySeconds(counter));
}

// ---- lifecycle ------------------------------------------------------------------------------

void AdsInappManager::Awake() {
  if (instance) {
    // A later copy (a scene that holds the manager again): the first one keeps serving.
    SetEnabled(false);
    world().Destroy(&gameObject());
    // Leaving here means the copy neither opens its mailbox nor subscribes, and
    // IsRegisteredInstance keeps its Start from initialising the service a second time.
    return;
  }
  instance = this;
  world().scenes().DontDestroyOnLoad(gameObject());
  {
    std::lock_guard lock(mailbox_->mutex);
    // Must come before the subscription below: while the queue is null, Poster drops what it is
    // given, so an early state change would be lost.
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
  // The exchange reads and clears in one step, so a flagged reward is collected once, and a grant
  // that arrives just after the read waits for the next LateUpdate.
  if (userGrantedReward.exchange(false)) GetReward();
  // The manager opens the publisher's pages and lasts the whole run: it hears of the ones that
  // failed to open after all.
  if (IsRegisteredInstance()) NoticeFailedLinks(world());
}

void AdsInappManager::OnDestroy() {
  {
    // The mailbox is closed first, so tasks posted while the ads are dropped below are discarded.
    // The lock ends with this block because a callback may come on this same thread and need the
    // mutex.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->queue = nullptr;
    mailbox_->rewardFlag = nullptr;
  }
  if (!IsRegisteredInstance()) return;
  if (services::AdService* service = Service(); service && appStateSubscription_ != 0)
    service->UnsubscribeAppState(appStateSubscription_);
  appStateSubscription_ = 0;
  // The manager owns its ads: none outlives it.
  Drop(bannerView);
  Drop(bannerMREC);
  Drop(interstitial);
  Drop(appOpenAd);
  Drop(rewardedAd);
}

// ---- start-up and app-open ads ---------------------------------------------------------------

void AdsInappManager::InitializeGoogleAds() {
  services::AdService* service = Service();
  if (!service) return;
  auto post = Poster();
  service->Initialize([post](const services::AdapterStatusMap& adapters) {
    // The map is copied into the task, since the callback's reference need not be valid any more
    // when the queue runs it.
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
      // One ready adapter is enough to go on; with none, isAdmobInitialized stays as it was and no
      // ad is requested.
      if (!anyReady) return;
      m.isAdmobInitialized = true;
      // The interstitial is asked for at once, the others after delays of their own. No rewarded
      // ad is requested at this point.
      m.RequestAdmobInterstitial();
      if (m.usingBannerAd) m.Invoke("RequestAdmobBanner", kBannerStartDelay);
      if (m.usingMREC) m.Invoke("RequestAdmobMREC", kMrecStartDelay);
      m.Invoke("RequestAppOpenAd", kAppOpenStartDelay);
    });
  });
}

void AdsInappManager::RequestAppOpenAd() {
  appOpenSlot_.Request();
}

bool AdsInappManager::IsAdAvailableAppOpen() const {
  return appOpenSlot_.Available();
}

engine::Sequence AdsInappManager::PermitAppOpenAdShow() {
  co_await engine::Wait(kAppOpenPermitDelay);
  showAppOpenAd = true;
}

// Reached through a task posted by the subscription made in Awake, so it runs from the main queue
// and not inside the service's callback.
void AdsInappManager::OnAppStateChanged(services::AppState state) {
  appOpenSlot_.OnAppStateChanged(state);
}

void AdsInappManager::ShowAdIfAvailable() {
  appOpenSlot_.ShowIfAvailable();
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::AppOpenAd>& ad) {
  appOpenSlot_.RegisterEventHandlers(ad);
}

// ---- banner and medium rectangle -------------------------------------------------------------

void AdsInappManager::ShowBanner() {
  bannerSlot_.Show();
}

void AdsInappManager::HideBanner() {
  bannerSlot_.Hide();
}

void AdsInappManager::ShowMREC() {
  mrecSlot_.Show();
}

void AdsInappManager::HideMREC() {
  mrecSlot_.Hide();
}

void AdsInappManager::RequestAdmobBanner() {
  bannerSlot_.Request();
}

void AdsInappManager::RequestAdmobMREC() {
  mrecSlot_.Request();
}

void AdsInappManager::ListenToAdEvents() {
  bannerSlot_.Listen();
}

void AdsInappManager::ListenToAdEventsmrec() {
  mrecSlot_.Listen();
}

// ---- interstitials ---------------------------------------------------------------------------

void AdsInappManager::ShowInterstitial() {
  interstitialSlot_.Show();
}

bool AdsInappManager::IsInterstitialReady() const {
  return interstitialSlot_.Available();
}

void AdsInappManager::RequestAdmobInterstitial() {
  interstitialSlot_.Request();
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::InterstitialAd>& ad) {
  interstitialSlot_.RegisterEventHandlers(ad);
}

engine::Sequence AdsInappManager::ShowingInterstitial() {
  return interstitialSlot_.Showing();
}

engine::Sequence AdsInappManager::HideNoAdPanel() {
  // Shows the panel first and hides it after the wait, so running this sequence is the whole
  // notice. CoversScreen reports true meanwhile if the panel's parents are active.
  SetPanel(noAdAvailablePanel, true);
  co_await engine::Wait(kNoAdPanelTime);
  SetPanel(noAdAvailablePanel, false);
}

// ---- rewarded ads and rewards ----------------------------------------------------------------

void AdsInappManager::FetchAndCheckRewardedAd(const std::string& rewardID) {
  rewardedSlot_.FetchAndCheck(rewardID);
}

// Runs from LateUpdate when a grant was flagged, and is also registered in Describe so that
// authored events can call it.
void AdsInappManager::GetReward() {
  rewardedSlot_.GetReward();
}

void AdsInappManager::CheckAdmobRewarded() {
  rewardedSlot_.Check();
}

void AdsInappManager::RequestAdmobRewardedAd() {
  rewardedSlot_.Request();
}

void AdsInappManager::RegisterEventHandlers(const std::shared_ptr<services::RewardedAd>& ad) {
  rewardedSlot_.RegisterEventHandlers(ad);
}

bool AdsInappManager::IsRewardedAvailable() const {
  return rewardedSlot_.Available();
}

bool AdsInappManager::isAdmobRewardedAdAvailable() const {
  return rewardedSlot_.Available();
}

engine::Sequence AdsInappManager::Wait5SecondsForRewardedAd(std::string s) {
  // The text is taken by value and moved on, because a sequence can outlive the string its caller
  // passed.
  return rewardedSlot_.WaitForAd(std::move(s));
}

void AdsInappManager::ShowRewardedAd(const std::string& s) {
  rewardedSlot_.Show(s);
}

bool AdsInappManager::CoversScreen() const {
  const auto up = [](const engine::Ref<engine::GameObject>& panel) {
    // activeInHierarchy also depends on the parents, so a panel switched on under an inactive
    // object does not count.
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
  // The sign is tested before the cast to size_t, where a negative value would become huge. The
  // table's own length counts as well: index 5 in a table of three gives an empty address.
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
  // The two parts are joined with nothing between them, so the prefix must already end where the
  // identifier is to start.
  OpenLink(world(), rateUsUrlPrefix + app->ApplicationIdentifier());
}

}  // namespace heelwell::game
