// The advertising manager as the content authors it: its template, its ad units, the eleven
// publisher accounts' links and the store page for rating; and the network set-up from the
// content and the command line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "game/ads/ad_network_setup.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "services/ads/ads_config.hpp"
#include "services/app/desktop_app_service.hpp"
#include "support/test_content.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {
namespace {

using Stores = AdsInappManager::Stores;

// Loads the authored manager template into a headless world and compares its fields with the ad
// configuration and with the URL shapes its links must have. The link tests instantiate the
// template, call the manager's link methods and read back what the desktop app service recorded,
// so no browser is involved. The last two tests need no world: they build the simulated network's
// settings from the content folder and an option string.
constexpr char kTemplate[] = "templates/ads/ads_manager.json";

class AdsContentTest : public ::testing::Test {
 protected:
  // The platform is fixed before the world exists, because the service takes its configuration at
  // construction. A derived fixture passes another platform through this parameter.
  explicit AdsContentTest(services::Platform platform = services::Platform::Android) {
    services::DesktopAppService::Config config;
    config.platform = platform;
    config.applicationIdentifier = "com.heelwell.footdoctor";
    config.headless = true;
    app_ = std::make_unique<services::DesktopAppService>(std::move(config));
    tw_ = std::make_unique<heelwell::testing::TestWorld>();
    tw_->world().SetService<services::AppService>(app_.get());
  }
  // The world was given a plain pointer to the app service, so the world is taken down while that
  // service still exists.
  ~AdsContentTest() override { tw_.reset(); }

  // The authored manager, unwoken (a template): its fields as the content gives them.
  const AdsInappManager* Authored() {
    // Each content error becomes a test failure, yet the lookup goes on. The result is null when
    // there is no root or it lacks the manager, so callers assert on it first.
    std::vector<engine::ContentError> errors;
    engine::GameObject* root = tw_->world().content().LoadTemplate(kTemplate, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return root ? root->GetComponent<AdsInappManager>() : nullptr;
  }
  // A live copy, with no ad service (the links need none).
  AdsInappManager* Live() {
    // Errors are collected but not reported here; a template that gives no root shows up as null,
    // which callers assert on. The returned manager belongs to the instantiated copy, not to the
    // template.
    std::vector<engine::ContentError> errors;
    engine::GameObject* root = tw_->world().content().LoadTemplate(kTemplate, &errors);
    if (!root) return nullptr;
    return tw_->world().Instantiate(*root)->GetComponent<AdsInappManager>();
  }
  std::vector<std::string> Opened() const { return app_->OpenedUrls(); }

  // Declared before tw_, so that the reverse order of member destruction also ends the world
  // first.
  std::unique_ptr<services::DesktopAppService> app_;
  std::unique_ptr<heelwell::testing::TestWorld> tw_;
};

TEST_F(AdsContentTest, TemplateLoadsCleanAndItsAdUnitsAreTheNetworksOwn) {
  const AdsInappManager* m = Authored();
  ASSERT_NE(m, nullptr);
  std::string error;
  // The configuration comes from the same content root as the template, so the comparisons below
  // fail when an ad unit is changed in one of the two and not in the other.
  auto config = services::LoadAdsConfig(tw_->world().contentRoot() / kAdsConfigFile, &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(m->admobAppID, config->units.app);
  EXPECT_EQ(m->admobBannerID, config->units.banner);
  EXPECT_EQ(m->admobBannerMRECID, config->units.mediumRectangle);
  EXPECT_EQ(m->admobInterstitialID1, config->units.interstitial);
  EXPECT_EQ(m->admobRewardedID, config->units.rewarded);
  EXPECT_EQ(m->admobAppOpenAdID, config->units.appOpen);

  ASSERT_TRUE(m->loadingAdPanel);
  ASSERT_TRUE(m->noAdAvailablePanel);
  EXPECT_FALSE(m->loadingAdPanel->activeSelf());
  EXPECT_FALSE(m->noAdAvailablePanel->activeSelf());
  // A panel outside the manager's own object would not be carried along with it, so both must sit
  // beneath it.
  EXPECT_TRUE(m->loadingAdPanel->IsDescendantOf(m->gameObject()))
      << "the panels survive scene changes with the manager";
  EXPECT_TRUE(m->noAdAvailablePanel->IsDescendantOf(m->gameObject()));
}

TEST_F(AdsContentTest, EveryLinkHasTheShapeOfItsKindOfPage) {
  const AdsInappManager* m = Authored();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->privacyPolicyUrls.size(), 11u);
  ASSERT_EQ(m->moreGamesUrls.size(), 11u);
  const std::regex byNumber(R"(https://[^/]+/store/apps/dev\?id=[0-9]+)");
  // Words are joined by single plus signs: "One+Two" matches, while "One++Two" or a trailing plus
  // does not.
  const std::regex byName(
      R"(https://[^/]+/store/apps/developer\?id=[A-Za-z0-9]+(\+[A-Za-z0-9]+)*)");
  const std::regex ios(R"(https://[^/]+/us/developer/[a-z0-9]+(-[a-z0-9]+)*/id[0-9]+)");
  // The kind of more-games page each account has: 'n' by number, 'w' by name, 'i' iOS.
  const std::string kinds = "nnwwwnniiii";
  // Position i in kinds describes account i: 0, 1, 5 and 6 go by number, 2 to 4 by name, and 7 to
  // 10 are iOS. A reordered table therefore fails even if each link is well formed.
  for (size_t i = 0; i < 11; ++i) {
    const std::string& url = m->moreGamesUrls[i];
    const std::regex& shape = kinds[i] == 'n' ? byNumber : kinds[i] == 'w' ? byName : ios;
    EXPECT_TRUE(std::regex_match(url, shape)) << "store " << i << ": " << url;
    // Privacy pages have no common shape, so they are held only to the service's own check, where
    // an empty string means no objection.
    EXPECT_EQ(services::CheckOpenableUrl(m->privacyPolicyUrls[i], services::Platform::Android), "")
        << "store " << i;
  }
  EXPECT_TRUE(
      std::regex_match(m->rateUsUrlPrefix, std::regex(R"(https://[^/]+/store/apps/details\?id=)")));
}

TEST_F(AdsContentTest, LinksOpenTheSelectedAccountsPagesAndNothingOutsideTheTable) {
  AdsInappManager* m = Live();
  ASSERT_NE(m, nullptr);
  struct Case {
    int store;
    bool known;
  };
  // The cases take both ends of the table, 0 and 10, the values just beyond them, -1 and 11, and
  // the pair 6 and 7, where the links change to iOS.
  const Case cases[] = {{0, true},  {1, true},   {6, true},   {7, true},
                        {10, true}, {-1, false}, {11, false}, {1000, false}};
  for (const Case& c : cases) {
    // The service's list grows over the whole loop, so each case looks only at the entries added
    // after this count.
    const size_t before = Opened().size();
    // The cast lets numbers without a named account reach the manager, as a wrong authored value
    // could.
    m->selectStore = static_cast<Stores>(c.store);
    m->PrivacyPolicy();
    m->MoreGames();
    const std::vector<std::string> opened = Opened();
    if (!c.known) {
      EXPECT_EQ(opened.size(), before) << "store " << c.store << " opens nothing";
      continue;
    }
    ASSERT_EQ(opened.size(), before + 2) << "store " << c.store;
    // The order matters: the privacy page was opened first, so it sits at before and the
    // more-games page at before + 1.
    EXPECT_EQ(opened[before], m->privacyPolicyUrls[static_cast<size_t>(c.store)]);
    EXPECT_EQ(opened[before + 1], m->moreGamesUrls[static_cast<size_t>(c.store)]);
  }
  EXPECT_EQ(m->privacyPolicyUrls[static_cast<size_t>(Stores::Harrowfen)],
            m->privacyPolicyUrls[static_cast<size_t>(Stores::Nimbrose)])
      << "accounts 0 and 7 share the privacy page";
  for (int store = 0; store < AdsInappManager::kStoreCount; ++store) {
    const bool ios =
        m->moreGamesUrls[static_cast<size_t>(store)].find("/us/developer/") != std::string::npos;
    EXPECT_EQ(ios, store >= 7) << "store " << store;
  }
}

TEST_F(AdsContentTest, RateUsOpensThisGamesStorePageOnAndroid) {
  AdsInappManager* m = Live();
  ASSERT_NE(m, nullptr);
  m->RateUs();
  ASSERT_EQ(Opened().size(), 1u);
  // The identifier is the one the fixture gave the app service; the prefix ends in "id=", so plain
  // joining gives the whole link.
  EXPECT_EQ(Opened()[0], m->rateUsUrlPrefix + "com.heelwell.footdoctor");
}

class RateUsElsewhereTest : public AdsContentTest,
                            public ::testing::WithParamInterface<services::Platform> {
 protected:
  // GetParam is already valid in the constructor, which lets the parameter choose the platform
  // before the service is built.
  RateUsElsewhereTest() : AdsContentTest(GetParam()) {}
};

TEST_P(RateUsElsewhereTest, DoesNothing) {
  AdsInappManager* m = Live();
  ASSERT_NE(m, nullptr);
  m->RateUs();
  EXPECT_TRUE(Opened().empty());
  // This also shows that the service records openings on this platform, so the empty list above is
  // RateUs's doing.
  m->MoreGames();  // the links themselves work on every platform
  EXPECT_EQ(Opened().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Platforms, RateUsElsewhereTest,
                         ::testing::Values(services::Platform::IOS, services::Platform::Desktop),
                         [](const auto& info) { return std::string(PlatformName(info.param)); });

TEST(AdNetworkSetup, CommandLineOptionsGoOverTheContentsSettings) {
  std::string error;
  auto base = LoadSimulationConfig(heelwell::testing::TestContentDir(), "", &error);
  ASSERT_TRUE(base) << error;
  EXPECT_FALSE(base->adUnits.empty()) << "the content's ad units are known to the network";

  auto tuned = LoadSimulationConfig(heelwell::testing::TestContentDir(),
                                    "fill=0.25,adapters=notready", &error);
  ASSERT_TRUE(tuned) << error;
  // 0.25 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(tuned->fillRate, 0.25);
  for (const auto& adapter : tuned->adapters) EXPECT_FALSE(adapter.ready) << adapter.name;
  // Options replace just the settings they name; the ad units still come from the content.
  EXPECT_EQ(tuned->adUnits, base->adUnits);
}

TEST(AdNetworkSetup, BadOptionsOrMissingContentAreClearErrors) {
  std::string error;
  EXPECT_FALSE(LoadSimulationConfig(heelwell::testing::TestContentDir(), "fill=2", &error));
  // The message must name the option at fault, as the last check below wants the missing file
  // named.
  EXPECT_NE(error.find("--ads"), std::string::npos) << error;
  EXPECT_EQ(CreateSimulatedAdNetwork(heelwell::testing::TestContentDir(), "nonsense", &error),
            nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(LoadSimulationConfig("no/such/content", "", &error));
  EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace heelwell::game::testing
