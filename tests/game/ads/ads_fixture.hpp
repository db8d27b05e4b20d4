#pragma once
// A headless world with the advertising manager on a surviving object, its two panels, the
// scripted ad service and a recording app service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/ads/ads_inapp_manager.hpp"
#include "services/app/desktop_app_service.hpp"
#include "support/fake_ad_service.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {

using services::AdapterState;
using services::AdapterStatus;
using services::AdapterStatusMap;
using services::AdFormat;
using services::FakeAdCall;

inline constexpr char kBannerUnit[] = "unit/banner";
inline constexpr char kMrecUnit[] = "unit/mrec";
inline constexpr char kInterstitialUnit[] = "unit/interstitial";
inline constexpr char kRewardedUnit[] = "unit/rewarded";
inline constexpr char kAppOpenUnit[] = "unit/app-open";

inline AdapterStatusMap OneReadyAdapter() {
  return {{"HouseAds", AdapterStatus{AdapterState::Ready, "house", 0}}};
}

class AdsFixture : public ::testing::Test {
 protected:
  AdsFixture() {
    services::DesktopAppService::Config app;
    app.platform = services::Platform::Android;
    app.applicationIdentifier = "com.heelwell.footdoctor";
    app.headless = true;
    appService_ = std::make_unique<services::DesktopAppService>(std::move(app));
    world().SetService<services::AdService>(&ads_);
    world().SetService<services::AppService>(appService_.get());
  }
  ~AdsFixture() override {
    // The world goes first: the manager releases its ads while the services still exist.
    tw_.reset();
  }

  engine::World& world() { return tw_->world(); }
  heelwell::testing::TestWorld& tw() { return *tw_; }
  services::FakeAdService& ads() { return ads_; }
  const services::FakeAdService& ads() const { return ads_; }
  services::DesktopAppService& app() { return *appService_; }

  // A manager as the splash scene authors it; `configure` runs before its first frame.
  AdsInappManager* MakeManager(const std::function<void(AdsInappManager&)>& configure = {}) {
    engine::GameObject* go = world().CreateGameObject("AdsManager");
    AdsInappManager* m = go->AddComponent<AdsInappManager>();
    loadingPanel_ = world().CreateGameObject("LoadingAdPanel", go);
    loadingPanel_->SetActive(false);
    noAdPanel_ = world().CreateGameObject("NoAdAvailablePanel", go);
    noAdPanel_->SetActive(false);
    m->loadingAdPanel = loadingPanel_;
    m->noAdAvailablePanel = noAdPanel_;
    m->admobBannerID = kBannerUnit;
    m->admobBannerMRECID = kMrecUnit;
    m->admobInterstitialID1 = kInterstitialUnit;
    m->admobRewardedID = kRewardedUnit;
    m->admobAppOpenAdID = kAppOpenUnit;
    if (configure) configure(*m);
    return m;
  }

  // The manager's first frame (Start asks the service to start), then the answer and the frame
  // that delivers it.
  AdsInappManager* MakeStartedManager(const AdapterStatusMap& adapters = OneReadyAdapter(),
                                      const std::function<void(AdsInappManager&)>& configure = {}) {
    AdsInappManager* m = MakeManager(configure);
    tw().Step();
    ads_.CompleteInitialization(adapters);
    tw().Step();
    return m;
  }

  bool LoadingPanelUp() const { return loadingPanel_->activeSelf(); }
  bool NoAdPanelUp() const { return noAdPanel_->activeSelf(); }

  int Loads(FakeAdCall call, const char* unit) const { return ads_.CountCalls(call, unit); }
  int InterstitialLoads() const { return Loads(FakeAdCall::LoadInterstitialAd, kInterstitialUnit); }
  int RewardedLoads() const { return Loads(FakeAdCall::LoadRewardedAd, kRewardedUnit); }
  int AppOpenLoads() const { return Loads(FakeAdCall::LoadAppOpenAd, kAppOpenUnit); }
  int BannerLoads() const { return Loads(FakeAdCall::LoadBanner, kBannerUnit); }
  int MrecLoads() const { return Loads(FakeAdCall::LoadBanner, kMrecUnit); }
  int AllLoads() const {
    return ads_.CountCalls(FakeAdCall::LoadInterstitialAd) +
           ads_.CountCalls(FakeAdCall::LoadRewardedAd) +
           ads_.CountCalls(FakeAdCall::LoadAppOpenAd) + ads_.CountCalls(FakeAdCall::LoadBanner);
  }

  // Steps frames until `done` holds; returns the game seconds that took, or a negative number
  // when it did not happen within `limit` seconds.
  double SecondsUntil(const std::function<bool()>& done, double limit) {
    const double start = world().time().time;
    while (world().time().time - start <= limit) {
      if (done()) return world().time().time - start;
      tw().Step();
    }
    return -1;
  }

  // An interstitial loaded and held by the manager.
  std::shared_ptr<services::FakeInterstitialAd> LoadInterstitial() {
    auto ad = ads_.SucceedInterstitialLoad();
    tw().Step();
    return ad;
  }

  std::unique_ptr<heelwell::testing::TestWorld> tw_ =
      std::make_unique<heelwell::testing::TestWorld>();
  services::FakeAdService ads_;
  std::unique_ptr<services::DesktopAppService> appService_;
  engine::GameObject* loadingPanel_ = nullptr;
  engine::GameObject* noAdPanel_ = nullptr;
};

}  // namespace heelwell::game::testing
