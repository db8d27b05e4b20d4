/*
 * Drives FakeAdService by hand and checks that nothing happens before the test says so. Loads,
 * initializations and app state changes sit in the fake until a Succeed, Fail, Complete or Notify
 * call answers them, and the callbacks write what they got into a local vector. Ads and banner
 * views handed out by the fake carry scripted events of their own, which return false when there
 * is nobody to tell. Beside this the fake keeps a list of the calls made on it, so order and ad
 * unit can be compared in one go.
 */
#include "support/fake_ad_service.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heelwell::services {
namespace {

// Turns the records into text, so that one vector comparison checks the kind, the unit and the
// order of all calls, and a failure prints readable names.
std::vector<std::string> Strings(const std::vector<FakeAdCallRecord>& calls) {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(ToString(call));
  return out;
}

TEST(FakeAdServiceTest, LoadsWaitUntilTheTestAnswersThemOldestFirst) {
  FakeAdService fake;
  std::vector<std::string> seen;
  // Makes one load callback per tag. It notes whether an ad came and whether an error came,
  // independently of each other, so the second load reads "second none NoFill: scripted no fill".
  // The callbacks hold seen by reference, so it has to outlive the pending loads.
  const auto record = [&seen](const char* tag) {
    return [&seen, tag](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
      seen.push_back(std::string(tag) + (ad ? " ad" : " none") +
                     (error ? " " + Describe(*error) : ""));
    };
  };
  fake.LoadInterstitialAd("inter", AdRequest{}, record("first"));
  fake.LoadInterstitialAd("inter", AdRequest{}, record("second"));
  fake.LoadInterstitialAd("inter", AdRequest{}, record("third"));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(fake.PendingLoads(AdFormat::Interstitial), 3);
  EXPECT_EQ(fake.PendingLoads(AdFormat::Rewarded), 0);

  // Answers only the oldest of the three loads; the two FailLoad calls below then take the second
  // and the third.
  auto ad = fake.SucceedInterstitialLoad();
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->AdUnitId(), "inter");
  EXPECT_TRUE(fake.FailLoad(AdFormat::Interstitial));
  // An ad and an error can arrive together here, which lets a test feed its caller this odd pair.
  // The callback records it as "third ad Internal: odd".
  EXPECT_TRUE(fake.FailLoad(AdFormat::Interstitial, AdError{AdErrorCode::Internal, "odd"},
                            /*withAd=*/true));
  EXPECT_FALSE(fake.FailLoad(AdFormat::Interstitial));  // none left
  EXPECT_EQ(fake.SucceedInterstitialLoad(), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"first ad", "second none NoFill: scripted no fill",
                                            "third ad Internal: odd"}));
}

TEST(FakeAdServiceTest, RecordsEveryCallWithItsUnit) {
  FakeAdService fake;
  // The callback is never answered in this test. The call is recorded when it is made, not when it
  // completes.
  fake.Initialize([](const AdapterStatusMap&) {});
  const int id = fake.SubscribeAppState([](AppState) {});
  fake.LoadAppOpenAd("open", ScreenOrientation::Landscape, AdRequest{},
                     [](std::shared_ptr<AppOpenAd>, std::optional<AdError>) {});
  // Orientation and unit are read while the load is still waiting, before SucceedAppOpenLoad takes
  // it off the queue.
  EXPECT_EQ(fake.PendingAppOpenOrientation(), ScreenOrientation::Landscape);
  EXPECT_EQ(fake.PendingLoadUnit(AdFormat::AppOpen), "open");
  auto appOpen = fake.SucceedAppOpenLoad();
  appOpen->Show();
  appOpen->Destroy();
  fake.LoadRewardedAd("reward", AdRequest{},
                      [](std::shared_ptr<RewardedAd>, std::optional<AdError>) {});
  auto banner = fake.CreateBannerView("banner", AdSize::Banner(), AdPosition::Top);
  banner->LoadAd(AdRequest{});
  banner->Hide();
  banner->Show();
  banner->Destroy();
  fake.UnsubscribeAppState(id);

  // Calls without an ad unit print their bare name. Scripting calls such as SucceedAppOpenLoad
  // leave no record, so the list holds only what the code using the service did.
  EXPECT_EQ(Strings(fake.Calls()),
            (std::vector<std::string>{"Initialize", "SubscribeAppState", "LoadAppOpenAd open",
                                      "ShowAd open", "DestroyAd open", "LoadRewardedAd reward",
                                      "CreateBannerView banner", "LoadBanner banner",
                                      "HideBanner banner", "ShowBanner banner",
                                      "DestroyBanner banner", "UnsubscribeAppState"}));
  // Without a unit the count covers the whole format; with one, only matching calls count, so
  // "other" gives 0.
  EXPECT_EQ(fake.CountCalls(FakeAdCall::LoadRewardedAd), 1);
  EXPECT_EQ(fake.CountCalls(FakeAdCall::LoadRewardedAd, "other"), 0);
  fake.ClearCalls();
  EXPECT_TRUE(fake.Calls().empty());
}

TEST(FakeAdServiceTest, ScriptedEventsReachHandlersUntilTheAdIsDestroyed) {
  FakeAdService fake;
  std::shared_ptr<RewardedAd> held;
  fake.LoadRewardedAd("reward", AdRequest{},
                      [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { held = ad; });
  auto ad = fake.SucceedRewardedLoad();
  // The callback and the scripting call must yield the same object, otherwise events raised on one
  // would miss handlers set on the other.
  ASSERT_EQ(held, ad);

  std::vector<std::string> seen;
  ad->SetOnAdFullScreenContentOpened([&] { seen.push_back("opened"); });
  ad->SetOnAdFullScreenContentClosed([&] { seen.push_back("closed"); });
  ad->SetOnAdFullScreenContentFailed([&](const AdError&) { seen.push_back("failed"); });
  EXPECT_FALSE(ad->EarnReward());  // not shown yet
  EXPECT_TRUE(ad->CanShowAd());
  ad->Show([&](const Reward& reward) { seen.push_back("reward " + reward.type); });
  EXPECT_FALSE(ad->CanShowAd());
  EXPECT_EQ(ad->ShowCount(), 1);
  EXPECT_TRUE(ad->Open());
  EXPECT_TRUE(ad->EarnReward());
  EXPECT_TRUE(ad->Close());
  EXPECT_FALSE(ad->Click());  // no handler attached
  // Destroy cuts off the handlers set above. The calls that follow return false, and seen stays at
  // the three entries recorded before.
  ad->Destroy();
  EXPECT_TRUE(ad->IsDestroyed());
  EXPECT_FALSE(ad->Close());
  EXPECT_FALSE(ad->FailToShow());
  EXPECT_FALSE(ad->EarnReward());
  EXPECT_EQ(seen, (std::vector<std::string>{"opened", "reward coins", "closed"}));
}

TEST(FakeAdServiceTest, BannerFollowsItsScriptedLoadAndItsWish) {
  FakeAdService fake;
  auto view = fake.CreateBannerView("banner", AdSize::MediumRectangle(), AdPosition::Center);
  // Both pointers name one view: view is used as the service's caller would use it, fakeView
  // answers its loads.
  auto fakeView = fake.LatestBannerView("banner");
  ASSERT_EQ(fakeView, view);
  EXPECT_EQ(fakeView->Size(), AdSize::MediumRectangle());
  std::vector<std::string> seen;
  view->SetOnBannerAdLoaded([&] { seen.push_back("loaded"); });
  view->SetOnBannerAdLoadFailed([&](const AdError&) { seen.push_back("failed"); });

  EXPECT_FALSE(fakeView->CompleteLoad());  // nothing asked yet
  view->LoadAd(AdRequest{});
  EXPECT_TRUE(fakeView->FailLoad());
  EXPECT_FALSE(fakeView->IsVisible());
  // The wish to be hidden is kept across the next load, so completing that load does not bring the
  // banner on screen until Show is called.
  view->Hide();
  view->LoadAd(AdRequest{});
  EXPECT_TRUE(fakeView->CompleteLoad());
  EXPECT_FALSE(fakeView->IsVisible());  // loaded while hidden
  view->Show();
  EXPECT_TRUE(fakeView->IsVisible());
  view->Destroy();
  EXPECT_FALSE(fakeView->IsVisible());
  view->LoadAd(AdRequest{});
  EXPECT_FALSE(fakeView->CompleteLoad());  // destroyed views report nothing
  // Counts requests, not results: the failed load, the hidden one and the one made after Destroy.
  EXPECT_EQ(fakeView->LoadCount(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"failed", "loaded"}));
}

TEST(FakeAdServiceTest, InitializationAndAppStateAreDeliveredWhenTheTestSays) {
  FakeAdService fake;
  std::vector<std::string> seen;
  fake.Initialize(
      [&](const AdapterStatusMap& map) { seen.push_back("init " + std::to_string(map.size())); });
  const int id = fake.SubscribeAppState([&](AppState s) { seen.push_back(AppStateName(s)); });
  EXPECT_EQ(fake.PendingInitializations(), 1);
  // Returns how many waiting callbacks it answered. The second call finds none left and gives 0,
  // so "init 1" appears once, with the size of the first map.
  EXPECT_EQ(fake.CompleteInitialization({{"A", {AdapterState::Ready, "", 0}}}), 1);
  EXPECT_EQ(fake.CompleteInitialization({}), 0);
  fake.NotifyAppState(AppState::Foreground);
  fake.NotifyAppState(AppState::Foreground);  // the fake does not filter repeats
  fake.UnsubscribeAppState(id);
  EXPECT_EQ(fake.AppStateSubscribers(), 0);
  // With no subscriber left this reaches nobody, so no "background" shows up in seen.
  fake.NotifyAppState(AppState::Background);
  EXPECT_EQ(seen, (std::vector<std::string>{"init 1", "foreground", "foreground"}));
}

}  // namespace
}  // namespace heelwell::services
