// The manager from the game's own content against the simulated ad network, whose callbacks
// come from its worker thread: full interstitial and rewarded runs through the overlay's close
// button, and the proof that the manager changes only on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/ad_network_setup.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/timing/service_clock.hpp"
#include "support/test_content.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {
namespace {

using namespace std::chrono_literals;
using services::AdFormat;

// Passes everything to the network and notes the thread of every start-up and load callback.
class ThreadNotingService final : public services::AdService {
 public:
  // The wrapper borrows the wrapped service and does not own it, so that service must outlive it.
  // The fixture ensures this by declaring network_ before noting_.
  explicit ThreadNotingService(services::AdService& inner) : inner_(inner) {}

  void Initialize(InitializationCallback onComplete) override {
    // The thread is noted before the caller's own callback runs, so any change seen in the caller
    // already has its entry in the list.
    inner_.Initialize([this, onComplete](const services::AdapterStatusMap& map) {
      Note();
      onComplete(map);
    });
  }
  int SubscribeAppState(AppStateHandler handler) override {
    return inner_.SubscribeAppState([this, handler](services::AppState state) {
      Note();
      handler(state);
    });
  }
  // The id is passed on untouched because SubscribeAppState returned the inner service's own id.
  // The wrapper keeps no table of subscriptions.
  void UnsubscribeAppState(int id) override { inner_.UnsubscribeAppState(id); }
  void NotifyAppState(services::AppState state) override { inner_.NotifyAppState(state); }
  void LoadAppOpenAd(const std::string& unit, services::ScreenOrientation orientation,
                     const services::AdRequest& request,
                     services::AdLoadCallback<services::AppOpenAd> onLoaded) override {
    inner_.LoadAppOpenAd(unit, orientation, request, Noting(std::move(onLoaded)));
  }
  void LoadInterstitialAd(const std::string& unit, const services::AdRequest& request,
                          services::AdLoadCallback<services::InterstitialAd> onLoaded) override {
    inner_.LoadInterstitialAd(unit, request, Noting(std::move(onLoaded)));
  }
  void LoadRewardedAd(const std::string& unit, const services::AdRequest& request,
                      services::AdLoadCallback<services::RewardedAd> onLoaded) override {
    inner_.LoadRewardedAd(unit, request, Noting(std::move(onLoaded)));
  }
  // A banner request takes no load callback, so there is nothing to wrap and banners add no entry
  // to the list.
  std::shared_ptr<services::BannerView> CreateBannerView(const std::string& unit,
                                                         services::AdSize size,
                                                         services::AdPosition position) override {
    return inner_.CreateBannerView(unit, size, position);
  }

  std::vector<std::thread::id> Threads() const {
    // The copy is made under the lock, so a test can walk the result while the worker is still
    // adding entries.
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  template <class Ad>
  services::AdLoadCallback<Ad> Noting(services::AdLoadCallback<Ad> onLoaded) {
    // Wraps a load callback of any ad type, handing on both ad and error after noting the thread.
    // A failed load is therefore noted just like a filled one.
    return [this, onLoaded](std::shared_ptr<Ad> ad, std::optional<services::AdError> error) {
      Note();
      onLoaded(std::move(ad), std::move(error));
    };
  }
  void Note() {
    std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
  }

  services::AdService& inner_;
  // Callbacks lock this on the worker while a test reads on the main thread. It is mutable so that
  // the const Threads() can lock it too.
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

class SimulatedAdsTest : public ::testing::Test {
 protected:
  // The tests' waits depend on these values: Advance(1.0) is enough for a load to be answered, the
  // close button is awaited after 0.5 s, and the reward countdown starts at 5 s. Changing one here
  // means changing the limits in the tests.
  static constexpr char kOptions[] =
      "adapters=ready,fill=1,latency=1,jitter=0,close=0.5,reward=5,autoclose=off,expiry=0";

  // The network comes first because the wrapper and the overlay both refer to it, and the services
  // are registered before a test makes a manager. The world gets the wrapper while the overlay
  // gets the bare network, so only what goes through the world's service is noted.
  SimulatedAdsTest() {
    std::string error;
    network_ =
        CreateSimulatedAdNetwork(heelwell::testing::TestContentDir(), kOptions, &error, clock_);
    EXPECT_EQ(error, "");
    noting_ = std::make_unique<ThreadNotingService>(*network_);
    services::DesktopAppService::Config app;
    app.headless = true;
    app_ = std::make_unique<services::DesktopAppService>(std::move(app));
    tw_ = std::make_unique<heelwell::testing::TestWorld>();
    world().SetService<services::AdService>(noting_.get());
    world().SetService<services::AppService>(app_.get());
    overlay_ = std::make_unique<AdOverlay>(*network_);
  }
  // Members are destroyed in reverse order, which would end overlay_ before the world. The
  // explicit reset makes the world and its manager go first, while the overlay and the services
  // registered by raw pointer still exist.
  ~SimulatedAdsTest() override { tw_.reset(); }

  engine::World& world() { return tw_->world(); }

  // The manager as the splash scene brings it: the game's own template.
  AdsInappManager* MakeManagerFromContent() {
    // Returns null after a recorded failure when the template does not load, so each test asserts
    // on the result. Nothing is stepped here, which leaves a test time to change fields before the
    // manager's first frame.
    std::vector<engine::ContentError> errors;
    engine::GameObject* root =
        world().content().LoadTemplate("templates/ads/ads_manager.json", &errors);
    EXPECT_NE(root, nullptr) << (errors.empty() ? "" : errors.front().ToString());
    if (!root) return nullptr;
    engine::GameObject* copy = world().Instantiate(*root);
    AdsInappManager* m = copy->GetComponent<AdsInappManager>();
    m->usingBannerAd = false;  // keeps the overlay to the full-screen ad under test
    return m;
  }

  // Everything the worker has due by now has run (a load of no unit fails at once and so comes
  // after everything scheduled before it).
  void SettleNetwork() {
    // The callback holds its own share of the promise. If the wait below gives up and this
    // function returns, a late answer still finds a live promise to set.
    auto done = std::make_shared<std::promise<void>>();
    // This asks network_ directly and not the wrapper, so these marker loads never appear in
    // Threads().
    network_->LoadInterstitialAd("", {},
                                 [done](std::shared_ptr<services::InterstitialAd>,
                                        std::optional<services::AdError>) { done->set_value(); });
    // The ten seconds are real time, not the manual clock's, and only bound the wait for a stuck
    // worker. A failed ASSERT leaves this function alone; the caller goes on.
    ASSERT_EQ(done->get_future().wait_for(10s), std::future_status::ready);
  }
  // One frame of the game, with the network's clock moving along.
  void Frame() {
    // The order matters: the clock makes answers due, settling lets the worker queue them, and the
    // step then delivers them in this same frame. Stepping before settling would make the frame of
    // delivery depend on thread timing.
    clock_->Advance(world().fixedStep);
    SettleNetwork();
    tw_->Step();
  }
  void Seconds(double seconds) {
    // Time is the world's unscaled time, added up frame by frame. The 1e-6 margin below keeps
    // rounding from costing an extra frame: a sum that ends at 2.8999999 counts as 2.9.
    const double end = world().time().unscaledTime + seconds;
    while (world().time().unscaledTime < end - 1e-6) Frame();
  }
  bool RunUntil(const std::function<bool()>& done, double limit) {
    // The condition is tested before each frame, so one that already holds costs no time, and once
    // more after the last frame. The limit is in game seconds, and false means it ran out.
    const double end = world().time().unscaledTime + limit;
    while (world().time().unscaledTime < end) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // The player taps the overlay's close button: press and release in two frames.
  void TapClose() {
    const engine::Rect r = AdOverlay::CloseButtonRect(engine::RenderList{}.canvasSize);
    const engine::Vec2 canvas{r.x + r.width / 2, r.y + r.height / 2};
    // The default 540x960 window shows the 1080x1920 canvas at half size.
    const engine::Vec2 pixel{canvas.x / 2, canvas.y / 2};
    // The overlay must claim the press. This talks to the overlay directly, without the world's
    // pointer input, which the last test covers instead.
    EXPECT_TRUE(overlay_->PointerDown(world(), pixel));
    Frame();
    overlay_->PointerUp(world(), pixel);
    Frame();
  }
  // Draws into a fresh list, so it holds only what the overlay adds and nothing of the world's own
  // items.
  engine::RenderList Drawn() const {
    engine::RenderList list;
    overlay_->Draw(list);
    return list;
  }

  // Shared with the network, whose time moves only when a test advances this clock. As the first
  // member it is initialized before the constructor body uses it.
  std::shared_ptr<services::ManualServiceClock> clock_ =
      std::make_shared<services::ManualServiceClock>();
  std::unique_ptr<services::SimulatedAdNetwork> network_;
  std::unique_ptr<ThreadNotingService> noting_;
  std::unique_ptr<services::DesktopAppService> app_;
  std::unique_ptr<heelwell::testing::TestWorld> tw_;
  std::unique_ptr<AdOverlay> overlay_;
};

TEST_F(SimulatedAdsTest, CallbacksComeFromTheWorkerAndChangeTheManagerOnlyInAMainThreadFrame) {
  AdsInappManager* m = MakeManagerFromContent();
  ASSERT_NE(m, nullptr);
  tw_->Step();  // Start: the service starts
  ASSERT_TRUE(RunUntil([&] { return m->isAdmobInitialized; }, 2));
  ASSERT_TRUE(m->isInterstitial1Loading);

  // The load finishes on the worker; the manager hears of it only in the next frame.
  clock_->Advance(1.0);
  SettleNetwork();
  ASSERT_GT(world().mainThread().Pending(), 0u) << "the answer waits in the main-thread queue";
  EXPECT_EQ(m->interstitial, nullptr);
  EXPECT_TRUE(m->isInterstitial1Loading);
  tw_->Step();
  EXPECT_NE(m->interstitial, nullptr);
  EXPECT_FALSE(m->isInterstitial1Loading);

  const auto threads = noting_->Threads();
  // Without this minimum the loop below would pass on an empty list and prove nothing.
  ASSERT_GE(threads.size(), 2u) << "start-up and the interstitial load";
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(world().mainThread().IsMainThread());
}

TEST_F(SimulatedAdsTest, InterstitialRunsEndToEnd) {
  AdsInappManager* m = MakeManagerFromContent();
  ASSERT_NE(m, nullptr);
  tw_->Step();
  ASSERT_TRUE(RunUntil([&] { return m->IsInterstitialReady(); }, 3));

  m->ShowInterstitial();
  ASSERT_TRUE(m->loadingAdPanel->activeSelf());
  // Together with the next wait this pins the ad's start to between 2.9 and about 3.2 s after
  // ShowInterstitial, while the loading panel is up.
  Seconds(2.9);
  EXPECT_FALSE(network_->CurrentOverlay());
  ASSERT_TRUE(RunUntil([&] { return network_->CurrentOverlay().has_value(); }, 0.3));
  EXPECT_EQ(network_->CurrentOverlay()->format, AdFormat::Interstitial);
  EXPECT_FALSE(m->showAppOpenAd);

  // The close is offered after half a second; the card shows its button then.
  ASSERT_TRUE(RunUntil([&] { return network_->CurrentOverlay()->closeOffered; }, 1));
  const engine::RenderList list = Drawn();
  ASSERT_FALSE(list.items.empty());
  for (const auto& item : list.items) EXPECT_EQ(item.space, engine::RenderSpace::Overlay);
  const engine::Rect close = AdOverlay::CloseButtonRect(list.canvasSize);
  EXPECT_EQ(list.items.back().center.x, close.x + close.width / 2) << "the close button on top";

  TapClose();
  EXPECT_FALSE(network_->CurrentOverlay());
  // The half-second limit is shorter than the one-second load latency, so the empty handle is seen
  // before the next interstitial can fill it.
  ASSERT_TRUE(RunUntil([&] { return m->interstitial == nullptr; }, 0.5));
  EXPECT_FALSE(m->loadingAdPanel->activeSelf());
  EXPECT_TRUE(m->isInterstitial1Loading) << "the next interstitial is loading";
  ASSERT_TRUE(RunUntil([&] { return m->IsInterstitialReady(); }, 1.5));
  Seconds(3.1);
  EXPECT_TRUE(m->showAppOpenAd);
}

TEST_F(SimulatedAdsTest, RewardedRunsEndToEndAndGrantsTheCoins) {
  AdsInappManager* m = MakeManagerFromContent();
  ASSERT_NE(m, nullptr);
  engine::GameObject* levelObject = world().CreateGameObject("GameManager");
  GameManager* level = levelObject->AddComponent<GameManager>();
  level->SetEnabled(false);  // only takes the grant
  tw_->Step();
  ASSERT_TRUE(RunUntil([&] { return m->isAdmobInitialized; }, 2));

  tw_->store().SetString(keys::kRewardType, keys::kRewardCoins);
  m->FetchAndCheckRewardedAd(keys::kRewardCoins);
  EXPECT_TRUE(m->loadingAdPanel->activeSelf());
  // RunUntil stops at the first frame that shows the ad, so the countdown read below is still at
  // its full 5 s.
  ASSERT_TRUE(RunUntil([&] { return network_->CurrentOverlay().has_value(); }, 5.2));
  EXPECT_EQ(network_->CurrentOverlay()->format, AdFormat::Rewarded);
  EXPECT_FALSE(m->loadingAdPanel->activeSelf());
  EXPECT_EQ(AdOverlay::RewardLine(*network_->CurrentOverlay()), "Reward in 5 s");

  // The reward is earned on the worker after the countdown; the grant follows in a frame.
  clock_->Advance(5.0);
  // Settling without a step leaves the reward earned on the network but not yet delivered. The
  // coin total must therefore still be 0 here and become 50 only after the step.
  SettleNetwork();
  EXPECT_TRUE(network_->CurrentOverlay()->rewardEarned);
  EXPECT_EQ(tw_->store().GetInt(keys::kTotalCoins), 0) << "nothing is granted off the main thread";
  tw_->Step();
  EXPECT_EQ(tw_->store().GetInt(keys::kTotalCoins), 50);

  ASSERT_TRUE(network_->CurrentOverlay()->closeOffered);
  TapClose();
  ASSERT_TRUE(RunUntil([&] { return m->rewardedAd == nullptr || m->isLoadingRewarded; }, 0.5));
  EXPECT_TRUE(m->isLoadingRewarded) << "the next rewarded ad is loading";
  ASSERT_TRUE(RunUntil([&] { return m->IsRewardedAvailable(); }, 1.5));
  EXPECT_EQ(tw_->store().GetInt(keys::kTotalCoins), 50) << "one reward, one grant";
  EXPECT_FALSE(m->showAppOpenAd);
}

TEST_F(SimulatedAdsTest, BannersAreDrawnAtTheirAnchors) {
  AdsInappManager* m = MakeManagerFromContent();
  ASSERT_NE(m, nullptr);
  // Undoes the setting made by MakeManagerFromContent. It has to happen before the first step, in
  // which the manager starts.
  m->usingBannerAd = true;
  tw_->Step();
  ASSERT_TRUE(RunUntil([&] { return !network_->VisibleBanners().empty(); }, 3));
  const engine::RenderList list = Drawn();
  ASSERT_GE(list.items.size(), 1u);
  const auto& banner = list.items.front();
  // 320x50 on a 360-wide screen, at the bottom of the 1080x1920 canvas.
  EXPECT_FLOAT_EQ(banner.size.x, 960);
  // The scale is 1080 / 360 = 3, so 320x50 becomes 960x150. Resting on the bottom edge, its centre
  // lies half its height up, at 1920 - 75 = 1845.
  EXPECT_FLOAT_EQ(banner.size.y, 150);
  EXPECT_FLOAT_EQ(banner.center.x, 540);
  EXPECT_FLOAT_EQ(banner.center.y, 1920 - 75);

  m->HideBanner();
  // Checked without a frame in between: hiding takes effect within the call, unlike a load.
  EXPECT_TRUE(network_->VisibleBanners().empty());
}

TEST_F(SimulatedAdsTest, InstalledOverlayIsDrawnOnTopAndTakesTapsBeforeTheInterface) {
  // This test uses the overlay installed in the world, not the fixture's overlay_, so drawing and
  // taps take the same route as in the game.
  AdOverlay& installed = AdOverlay::Install(world(), *network_);
  EXPECT_EQ(&AdOverlay::Install(world(), *network_), &installed) << "installed once";

  // A button over the whole screen, as an open panel of the game would be.
  engine::GameObject* canvas = world().CreateGameObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* panel = world().CreateGameObject("Panel", canvas);
  auto* rect = panel->AddComponent<engine::UiRect>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  panel->AddComponent<engine::Image>()->color = {1, 1, 1, 1};
  int clicks = 0;
  panel->AddComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });

  // Press and release each get a frame of their own, so the world sees both pointer states.
  auto tap = [&](engine::Vec2 pixel) {
    tw_->SetPointerScreen(pixel, true);
    Frame();
    tw_->SetPointerScreen(pixel, false);
    Frame();
  };
  const engine::Vec2 middle{270, 480};
  const engine::Rect close = AdOverlay::CloseButtonRect(engine::RenderList{}.canvasSize);
  const engine::Vec2 closePixel{(close.x + close.width / 2) / 2, (close.y + close.height / 2) / 2};

  // The control for the later checks: the button does count taps here, so a count that stays at 1
  // under the ad means the tap was held back.
  tap(middle);
  EXPECT_EQ(clicks, 1) << "without an ad the interface has the taps";

  AdsInappManager* m = MakeManagerFromContent();
  ASSERT_NE(m, nullptr);
  tw_->Step();
  ASSERT_TRUE(RunUntil([&] { return m->IsInterstitialReady(); }, 3));
  m->ShowInterstitial();
  // Four seconds cover the roughly 3 s loading panel plus the 0.5 s until the close is offered.
  ASSERT_TRUE(RunUntil(
      [&] {
        auto overlay = network_->CurrentOverlay();
        return overlay && overlay->closeOffered;
      },
      4));

  const auto& items = tw_->renderList().items;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().space, engine::RenderSpace::Overlay) << "the ad is drawn last";

  tap(middle);
  EXPECT_EQ(clicks, 1) << "a tap on the ad never reaches the game";
  EXPECT_TRUE(network_->CurrentOverlay()) << "a tap on the ad itself does not close it";
  // The panel's button also lies under the close button, so the unchanged count shows that the
  // closing tap is not passed on to it.
  tap(closePixel);
  EXPECT_FALSE(network_->CurrentOverlay());
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(RunUntil([&] { return m->interstitial == nullptr; }, 0.5));

  tap(middle);
  EXPECT_EQ(clicks, 2) << "the interface has the taps again";
}

}  // namespace
}  // namespace heelwell::game::testing
