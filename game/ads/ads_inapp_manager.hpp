#pragma once
// The one advertising manager of the game: starts the ad service, keeps the five formats
// loaded (with one retry rule for all), shows them when the game asks, grants rewards and opens
// the publisher's links. Created by the splash scene; survives every scene change.
//
// Threads. The ad service calls back on its own threads. Every callback is posted to the
// world's main-thread queue and changes the manager only there, in the first step of a later
// frame; the one exception is the earned-reward callback, which only raises an atomic flag that
// the late pass turns into the grant.
//
// The formats' behaviour lives in their slots (banner_slot, app_open_slot, interstitial_slot,
// rewarded_slot); the manager holds the data model, starts the service, keeps the retry rule and
// the publisher links, and its public operations hand over to the slots.
//
// Retry rule, shared by the five formats: after a failed load the format's counter goes up by
// one and its request is invoked by name after 2^min(8, counter) s of game time (4, 8, ... 128,
// then 256 s for ever); a successful load puts the counter back to 1.
//
// Frames of a show request (game time unless marked):
//   ShowInterstitial with a ready ad   loading panel now; 3 s of real time later the app-open gate
//                                      closes and the ad shows (or the no-ad panel for 1.5 s)
//   FetchAndCheckRewardedAd, no ad     loading panel now and a load (unless one is in flight);
//                                      5 s later the ad shows (or the no-ad panel for 1.5 s)
//   reward earned                      flag now; the grant in the late pass of the next frame
//   interstitial / app-open closed     next load at once; the app-open gate opens 3 s later
//
// One full-screen ad at a time: a show request while the advertising covers the game (an
// interstitial) or while a full-screen ad is up (a rewarded ad) is dropped.
//
// The advertising covers the game from a show request until its ad is closed: while its loading
// panel or its no-ad panel is up, or a full-screen ad it showed is on screen (CoversScreen). The
// level clock stands still meanwhile; the waits above run on as they are.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "game/ads/app_open_slot.hpp"
#include "game/ads/banner_slot.hpp"
#include "game/ads/interstitial_slot.hpp"
#include "game/ads/rewarded_slot.hpp"
#include "services/ads/ad_service.hpp"
#include "services/ads/ad_types.hpp"

namespace heelwell::engine {
class MainThreadQueue;
}

namespace heelwell::services {
class AdService;
class AppService;
// Banner anchors and screen orientations as authored names ("Bottom", "Portrait").
const engine::EnumDesc& DescribeEnum(AdPosition*);
const engine::EnumDesc& DescribeEnum(ScreenOrientation*);
}  // namespace heelwell::services

namespace heelwell::game {

class AdsInappManager : public engine::Component {
 public:
  // The publisher accounts the game can be published under; `selectStore` names one.
  enum class Stores : int32_t {
    Harrowfen = 0,
    Quillomar = 1,
    Tessaly = 2,
    Brennock = 3,
    Vardello = 4,
    Ostrune = 5,
    Kelvarra = 6,
    Nimbrose = 7,
    Corvale = 8,
    Pendrick = 9,
    Lissandor = 10,
  };
  static constexpr int kStoreCount = 11;

  using RewardMethod = std::function<void()>;

  // Delays of the retry rule and the show waits, in seconds.
  static constexpr int kMaxRetryExponent = 8;
  static constexpr float kBannerStartDelay = 0.5f;
  static constexpr float kMrecStartDelay = 1.0f;
  static constexpr float kAppOpenStartDelay = 2.0f;
  static constexpr float kAppOpenPermitDelay = 3.0f;
  static constexpr float kInterstitialWait = 3.0f;  // real time
  static constexpr float kRewardedWait = 5.0f;
  static constexpr float kNoAdPanelTime = 1.5f;
  static constexpr int kRewardCoins = 50;
  static constexpr int kRewardSeconds = 60;

  // The live manager; empty before the first scene wakes it (and once it is destroyed).
  static inline engine::Ref<AdsInappManager> instance;

  // ---- fields in declared order
  std::string admobAppID;  // authored; nothing reads it
  std::string admobBannerID;
  std::string admobRewardedID;
  std::string admobAppOpenAdID;
  std::string admobInterstitialID1;
  std::string admobBannerMRECID;
  bool isInterstitial1Loading = false;
  bool isLoadingRewarded = false;
  bool isWaitingForRewarded = false;       // a wait answers the pending rewarded request
  bool isWaitingForNoAdAvailable = false;  // unused
  int32_t bannerRefreshMultiplier = 1;
  int32_t mrecRefreshMultiplier = 1;
  int32_t interstitialRefreshMultiplier = 1;
  int32_t rewardedRefreshMultiplier = 1;
  int32_t appopenRefreshMultiplier = 1;
  Stores selectStore = Stores::Harrowfen;
  bool usingRewardedAd = false;  // authored; nothing reads it
  bool usingBannerAd = true;
  bool usingMREC = false;
  services::AdPosition MRECBannerPosition = services::AdPosition::Center;
  bool isUsingAdaptiveBanner = false;
  services::AdPosition selectAdmobAdPosition = services::AdPosition::Bottom;
  services::ScreenOrientation appOpenAdOrientation = services::ScreenOrientation::Portrait;
  engine::Ref<engine::GameObject> loadingAdPanel;
  engine::Ref<engine::GameObject> noAdAvailablePanel;
  std::string sName;  // reward id of the latest rewarded show; nothing reads it
  bool isShowingAd = false;
  bool isBannerShowing = false;
  bool isMRECShowing = false;
  std::shared_ptr<services::BannerView> bannerView;
  std::shared_ptr<services::BannerView> bannerMREC;
  std::shared_ptr<services::InterstitialAd> interstitial;
  std::shared_ptr<services::AppOpenAd> appOpenAd;
  std::shared_ptr<services::RewardedAd> rewardedAd;
  bool showAppOpenAd = true;
  bool isAdmobInitialized = false;
  // Raised by the earned-reward callback on a service thread; cleared by the late pass.
  std::atomic<bool> userGrantedReward{false};
  RewardMethod rewardMethod;             // unused slot
  engine::Ref<engine::GameObject> temp;  // unused
  // The publisher links, one entry per Stores value (configuration of the content).
  std::vector<std::string> privacyPolicyUrls;
  std::vector<std::string> moreGamesUrls;
  // Prefix of this game's store page; the application identifier follows it directly.
  std::string rateUsUrlPrefix;

  AdsInappManager();
  ~AdsInappManager() override;

  static void Describe(engine::TypeInfo<AdsInappManager>& t);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // ---- start-up and app-open ads
  void InitializeGoogleAds();
  void RequestAppOpenAd();
  bool IsAdAvailableAppOpen() const;
  engine::Sequence PermitAppOpenAdShow();
  void OnAppStateChanged(services::AppState state);
  void ShowAdIfAvailable();
  void RegisterEventHandlers(const std::shared_ptr<services::AppOpenAd>& ad);

  // ---- banner and medium rectangle
  void ShowBanner();
  void HideBanner();
  void ShowMREC();
  void HideMREC();
  void RequestAdmobBanner();
  void RequestAdmobMREC();
  void ListenToAdEvents();
  void ListenToAdEventsmrec();

  // ---- interstitials
  // Asks for an interstitial now; the caller learns nothing about the outcome.
  void ShowInterstitial();
  bool IsInterstitialReady() const;
  void RequestAdmobInterstitial();
  void RegisterEventHandlers(const std::shared_ptr<services::InterstitialAd>& ad);
  engine::Sequence ShowingInterstitial();
  engine::Sequence HideNoAdPanel();

  // ---- rewarded ads and rewards
  // Asks for a rewarded ad now; the grant follows "RewardType" as stored at grant time.
  void FetchAndCheckRewardedAd(const std::string& rewardID);
  void GetReward();
  void CheckAdmobRewarded();
  void RequestAdmobRewardedAd();
  void RegisterEventHandlers(const std::shared_ptr<services::RewardedAd>& ad);
  bool IsRewardedAvailable() const;
  bool isAdmobRewardedAdAvailable() const;
  engine::Sequence Wait5SecondsForRewardedAd(std::string s);
  void ShowRewardedAd(const std::string& s);

  // The loading panel, the no-ad panel or a full-screen ad is over the game.
  bool CoversScreen() const;
  // A full-screen ad that the manager showed is on screen (not yet closed or failed).
  bool FullScreenAdUp() const { return fullScreenAdsShown_ > 0; }

  // ---- publisher links
  void PrivacyPolicy();
  void MoreGames();
  void RateUs();

  // 2^min(8, counter) seconds: the wait before the next load after a failure.
  static float RetryDelaySeconds(int32_t counter);

 private:
  friend class AppOpenSlot;
  friend class BannerSlot;
  friend class InterstitialSlot;
  friend class RewardedSlot;
  template <class Ad>
  friend class FullScreenSlot;

  // Shared with the service's callbacks so that a late one, after the manager is gone, is
  // dropped instead of reaching a destroyed world.
  struct Mailbox {
    std::mutex mutex;
    engine::MainThreadQueue* queue = nullptr;
    std::atomic<bool>* rewardFlag = nullptr;
  };

  services::AdService* Service() const;
  services::AppService* App() const;
  // For the service's callbacks: runs `fn` on the main thread in a later frame, if the manager
  // still lives then. Callable from any thread.
  using Task = std::function<void(AdsInappManager&)>;
  std::function<void(Task)> Poster() const;
  void ApplyRetry(int32_t& counter, const char* method);
  void OpenStoreLink(const std::vector<std::string>& table, const char* what);
  bool IsRegisteredInstance() const;
  services::ScreenOrientation CurrentOrientation() const;
  static void SetPanel(const engine::Ref<engine::GameObject>& panel, bool active);

  // Shows go on screen at once; their closed or failed news comes through the main-thread queue.
  void FullScreenAdShown() { ++fullScreenAdsShown_; }
  void FullScreenAdGone() { fullScreenAdsShown_ = std::max(0, fullScreenAdsShown_ - 1); }

  std::shared_ptr<Mailbox> mailbox_;
  int appStateSubscription_ = 0;
  int fullScreenAdsShown_ = 0;  // shown and not yet closed or failed

  // The formats, on the fields above (declared after them).
  BannerSlot bannerSlot_;
  BannerSlot mrecSlot_;
  AppOpenSlot appOpenSlot_;
  InterstitialSlot interstitialSlot_;
  RewardedSlot rewardedSlot_;
};

const engine::EnumDesc& DescribeEnum(AdsInappManager::Stores*);

}  // namespace heelwell::game
