// The banner and the medium rectangle: what is wanted decides what a freshly loaded view shows.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"

namespace heelwell::game::testing {
namespace {

class BannerTest : public AdsFixture {
 protected:
  // Gives the newest view made for the unit, or null before there is one. After a replacement it
  // returns the new view, so a test that needs the old one must keep its own pointer.
  std::shared_ptr<services::FakeBannerView> Banner() { return ads().LatestBannerView(kBannerUnit); }
  std::shared_ptr<services::FakeBannerView> Mrec() { return ads().LatestBannerView(kMrecUnit); }
};

TEST_F(BannerTest, BannerIsWantedFromTheStartAndCreatedAtItsAnchorAndSize) {
  AdsInappManager* m = MakeManager(
      [](AdsInappManager& mm) { mm.selectAdmobAdPosition = services::AdPosition::Top; });
  tw().Step();
  // The wish is recorded on the first frame, before the ad service has answered and before any
  // view exists.
  EXPECT_TRUE(m->isBannerShowing);
  ads().CompleteInitialization(OneReadyAdapter());
  tw().Step();
  // The view is not created in the frame that delivers the initialization. The banner tests step
  // 0.55 s for it, the medium rectangle tests 1.05 s.
  tw().StepSeconds(0.55f);
  auto view = Banner();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Position(), services::AdPosition::Top);
  EXPECT_EQ(view->Size(), services::AdSize::Banner());
  view->CompleteLoad();
  tw().Step();
  EXPECT_TRUE(view->IsVisible()) << "a banner that loads while wanted stays on screen";
}

TEST_F(BannerTest, AdaptiveBannerSpansTheScreenWidth) {
  MakeStartedManager(OneReadyAdapter(),
                     [](AdsInappManager& mm) { mm.isUsingAdaptiveBanner = true; });
  tw().StepSeconds(0.55f);
  ASSERT_NE(Banner(), nullptr);
  EXPECT_EQ(Banner()->Size(),
            services::AdSize::AnchoredAdaptive(services::ScreenOrientation::Portrait));
}

TEST_F(BannerTest, BannerThatLoadsWhileNotWantedStaysHiddenUntilTheNextShowBanner) {
  AdsInappManager* m = MakeStartedManager();
  // No view exists yet, so this call can only record the wish. The loaded handler reads it later.
  m->HideBanner();  // a level with hideBanner, before the start-up banner even exists
  tw().StepSeconds(0.55f);
  auto view = Banner();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->IsHidden()) << "a new view is not hidden by anyone yet";
  view->CompleteLoad();
  tw().Step();
  EXPECT_TRUE(view->IsLoaded());
  EXPECT_FALSE(view->IsVisible()) << "the loaded handler hides what is not wanted";
  // A load that ends up hidden is still a success and must not lengthen the retry delay.
  EXPECT_EQ(m->bannerRefreshMultiplier, 1);

  m->ShowBanner();  // the next scene wakes
  EXPECT_TRUE(view->IsVisible());
  EXPECT_EQ(BannerLoads(), 1) << "a held view is shown, not loaded again";
}

TEST_F(BannerTest, HidingWhileTheBannerLoadsKeepsItHiddenAfterTheLoad) {
  AdsInappManager* m = MakeStartedManager();
  tw().StepSeconds(0.55f);
  auto view = Banner();
  m->HideBanner();
  view->CompleteLoad();
  // The outcome of a load reaches the manager in the next frame, so this Step is what runs the
  // loaded handler.
  tw().Step();
  EXPECT_FALSE(view->IsVisible());
}

TEST_F(BannerTest, ShowBannerWithoutAViewCreatesOneAndTheStartUpLoadReplacesIt) {
  AdsInappManager* m = MakeManager([](AdsInappManager& mm) { mm.usingBannerAd = false; });
  tw().Step();
  EXPECT_FALSE(m->isBannerShowing);
  // An explicit call creates the view at once, although usingBannerAd kept the start-up wish off
  // and the service has not answered.
  m->ShowBanner();
  ASSERT_EQ(BannerLoads(), 1) << "even before the service is ready and with banners off";
  auto early = Banner();
  // Stands in for the start-up load by calling the request directly. The pointer kept in early
  // lets the test look at the old view after the manager has let go of it.
  m->RequestAdmobBanner();
  EXPECT_TRUE(early->IsDestroyed()) << "the held view is destroyed before it is replaced";
  EXPECT_EQ(m->bannerView.get(), Banner().get());
}

TEST_F(BannerTest, FailedLoadDestroysTheView) {
  AdsInappManager* m = MakeStartedManager();
  tw().StepSeconds(0.55f);
  auto view = Banner();
  view->FailLoad();
  tw().Step();
  EXPECT_TRUE(view->IsDestroyed());
  EXPECT_EQ(m->bannerView, nullptr);
  // The manager holds no view here, so hiding has to cope with a null bannerView.
  m->HideBanner();  // only the wish changes
  EXPECT_FALSE(m->isBannerShowing);
}

TEST_F(BannerTest, MediumRectangleLoadsHiddenAndShowsOnceWanted) {
  AdsInappManager* m = MakeStartedManager(OneReadyAdapter(), [](AdsInappManager& mm) {
    mm.usingMREC = true;
    mm.MRECBannerPosition = services::AdPosition::Center;
  });
  tw().StepSeconds(1.05f);
  auto view = Mrec();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Size(), services::AdSize::MediumRectangle());
  view->CompleteLoad();
  tw().Step();
  // Unlike the banner, the medium rectangle is not wanted at the start, so its loaded handler
  // hides it.
  EXPECT_FALSE(view->IsVisible()) << "hidden when it loads unless asked for";

  m->ShowMREC();
  EXPECT_TRUE(view->IsVisible());
  m->HideMREC();
  EXPECT_FALSE(view->IsVisible());
}

TEST_F(BannerTest, ShowMrecWhileLoadingShowsItAsSoonAsItLoads) {
  AdsInappManager* m =
      MakeStartedManager(OneReadyAdapter(), [](AdsInappManager& mm) { mm.usingMREC = true; });
  tw().StepSeconds(1.05f);
  // The view is still loading, so nothing can appear yet. The wish is kept and the loaded handler
  // leaves the view on screen.
  m->ShowMREC();
  auto view = Mrec();
  EXPECT_FALSE(view->IsVisible());
  view->CompleteLoad();
  tw().Step();
  EXPECT_TRUE(view->IsVisible());
}

TEST_F(BannerTest, WithoutMrecInUseNoMediumRectangleEverExists) {
  AdsInappManager* m = MakeStartedManager();
  m->ShowMREC();
  // Five seconds is well past the 1.05 s after which the other tests find a medium rectangle. The
  // wish is still recorded, but it never creates a view.
  tw().StepSeconds(5);
  m->HideMREC();
  m->ShowMREC();
  EXPECT_EQ(Mrec(), nullptr);
  EXPECT_TRUE(m->isMRECShowing);
}

TEST_F(BannerTest, NewsOfAReplacedViewIsIgnored) {
  AdsInappManager* m = MakeStartedManager();
  tw().StepSeconds(0.55f);
  auto old = Banner();
  old->FailLoad();  // posted; the frame that delivers it has not run yet
  m->ShowBanner();  // a view already exists: shown, nothing replaced
  // Replaces the view between the failure and its delivery. A handler that did not check which
  // view the news is about would destroy the fresh one and raise the retry multiplier.
  m->RequestAdmobBanner();
  auto fresh = Banner();
  tw().Step();
  EXPECT_EQ(m->bannerView.get(), fresh.get()) << "the fresh view is kept";
  EXPECT_FALSE(fresh->IsDestroyed());
  EXPECT_EQ(m->bannerRefreshMultiplier, 1) << "no retry for a view that was already replaced";
}

}  // namespace
}  // namespace heelwell::game::testing
