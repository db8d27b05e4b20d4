// The cross-promotion over real HTTP: which games the catalogue offers, the cycle kept in the
// settings store, the menu icon, and everything that leaves the feature idle.
#include "game/crosspromo/cross_promo.hpp"

#include <gtest/gtest.h>

#include "cross_promo_fixture.hpp"
#include "engine/anim/animator.hpp"
#include "game/state/settings_keys.hpp"

namespace heelwell::game::testing {
namespace {

using Category = CrossPromo::Category;

// Gives the expected lists a type, as a bare braced list cannot be passed to the comparison
// macros.
std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
  return std::vector<std::string>(lines.begin(), lines.end());
}

// ---- which games are offered -------------------------------------------------------------------

struct CategoryCase {
  const char* name;
  // One game per line, written as package, underscore, category number.
  std::string catalogue;
  // The category set on the component; it counts only when the catalogue has no line for this
  // game.
  Category authored;
  std::vector<std::string> offered;  // the lines in use, in order; none: every step stops early
};

class CrossPromoCategory : public CrossPromoFixture,
                           public ::testing::WithParamInterface<CategoryCase> {};

// Runs one catalogue from download to icon and compares the lines kept, the pictures requested and
// the game offered, all of which have to follow the catalogue's order.
TEST_P(CrossPromoCategory, OffersTheLinesOfThisGamesCategoryInOrder) {
  const CategoryCase& c = GetParam();
  ServeCatalogue("30", c.catalogue);
  CrossPromo* promo = MakePromo();
  ASSERT_NE(promo, nullptr);
  // Takes effect because Start has not run yet; the first frame is stepped only further down.
  promo->selectCategory = c.authored;
  CrossPromo::ShowCrossPromotionIcon();  // the menu starts before anything has arrived

  // Settings, catalogue, then one picture per line in use.
  ASSERT_TRUE(StepUntilAnswered(2 + c.offered.size()));
  // Ten more frames give a surplus picture request time to appear before the lists are compared.
  tw().Step(10);

  EXPECT_EQ(promo->linesInUse(), c.offered);
  std::vector<std::string> pictures;
  for (const std::string& line : c.offered) pictures.push_back(PicturesUrl() + line);
  EXPECT_EQ(http().UrlsUnder(PicturesUrl()), pictures);
  // With no line left there is nothing to put on the icon, so the early show request stays pending
  // and no package is offered.
  if (c.offered.empty()) {
    EXPECT_TRUE(promo->showPending());
    EXPECT_FALSE(IconVisible(*promo));
    EXPECT_TRUE(promo->offeredPackage().empty());
  } else {
    // The package is the line's first field: "com.a_5" gives "com.a".
    const std::string first(catalogue::Fields(c.offered.front()).front());
    EXPECT_EQ(promo->offeredPackage(), first);
    EXPECT_TRUE(IconVisible(*promo));
    EXPECT_EQ(IconPicture(*promo), c.offered.front());
  }
}

// In the first row this game's own line says 5, which overrides the authored category: com.a_5 and
// com.c_5 stay, and its own line is left out. Category 0, whether listed or authored, turns the
// filter off, so even com.c_8 is kept. In the last row the only line of category 5 is the game's
// own, so none is left.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, CrossPromoCategory,
    ::testing::Values(CategoryCase{"ListedAsDoctor",
                                   "com.a_5\ncom.heelwell.footdoctor_5\ncom.b_2\ncom.c_5\ncom.d_3",
                                   Category::Uncategorized, Lines({"com.a_5", "com.c_5"})},
                      CategoryCase{"ListedUncategorizedKeepsEveryLine",
                                   "com.heelwell.footdoctor_0\ncom.a_5\ncom.b_2", Category::Doctor,
                                   Lines({"com.heelwell.footdoctor_0", "com.a_5", "com.b_2"})},
                      CategoryCase{"UnlistedWithAuthoredUncategorized", "com.a_5\ncom.b_2\ncom.c_8",
                                   Category::Uncategorized,
                                   Lines({"com.a_5", "com.b_2", "com.c_8"})},
                      CategoryCase{"UnlistedWithAuthoredCategory", "com.a_5\ncom.b_2\ncom.c_2",
                                   Category::Beauty, Lines({"com.b_2", "com.c_2"})},
                      CategoryCase{"FilterLeavesNone",
                                   "com.heelwell.footdoctor_5\ncom.b_2\ncom.c_3",
                                   Category::Uncategorized, Lines({})}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the cycle ----------------------------------------------------------------------------------

TEST_F(CrossPromoFixture, ThreeGamesAreOfferedInTurnThenTheCycleStartsAgain) {
  // The settings text is the number of seconds between two offers. The rotation runs here although
  // the icon was never shown; only an explicit hide holds it back.
  ServeCatalogue("5", "com.a_1\ncom.b_1\ncom.c_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  // Waiting ends in the frame that offers com.a, so the five-second stretches below hold one step
  // each.
  ASSERT_TRUE(StepUntilOffered(*promo, "com.a"));
  // An offer leaves two traces in the store: a counter under the package's name, and the position
  // of the line to try next.
  EXPECT_EQ(store().GetInt("com.a"), 1);
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 1);

  tw().StepSeconds(5);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
  tw().StepSeconds(5);
  EXPECT_EQ(promo->offeredPackage(), "com.c");
  EXPECT_EQ(store().GetInt("com.c"), 1);
  // The position wraps: after the third of three lines it goes from 2 back to 0, while the
  // counters still say that all three were offered.
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 0);

  // All three offered: the next step resets the cycle and offers the first again.
  tw().StepSeconds(5);
  EXPECT_EQ(promo->offeredPackage(), "com.a");
  // The reset clears all three counters before the offer is counted, hence 1 for com.a and 0 for
  // the others.
  EXPECT_EQ(store().GetInt("com.a"), 1);
  EXPECT_EQ(store().GetInt("com.b"), 0);
  EXPECT_EQ(store().GetInt("com.c"), 0);
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 1);
}

TEST_F(CrossPromoFixture, ANewRunSkipsTheGameOfferedInTheLastRun) {
  ServeCatalogue("5", "com.a_1\ncom.b_1\ncom.c_1");
  CrossPromo* first = MakePromo();
  first->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilOffered(*first, "com.a"));
  // Two texts and three pictures make five requests.
  ASSERT_TRUE(StepUntilAnswered(5));  // its pictures too, before the run ends

  // The run ends; the next one starts with the cycle position back at 0.
  world().DestroyNow(&first->gameObject());
  CrossPromo* second = MakePromo();
  ASSERT_NE(second, nullptr);
  // Read before any frame is stepped: creating the component is enough to reset the position, even
  // before it starts.
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 0);
  second->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilOffered(*second, "com.b"));
  EXPECT_EQ(store().GetInt("com.a"), 1);
  EXPECT_EQ(store().GetInt("com.b"), 1);
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 2);
}

TEST_F(CrossPromoFixture, ASecondCrossPromoResetsThePositionAndRemovesItself) {
  ServeCatalogue("5", "com.a_1\ncom.b_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilOffered(*promo, "com.a"));
  ASSERT_EQ(store().GetInt(keys::kGameToShow), 1);
  // Taken after the first offer, when the original has already asked for its texts and pictures,
  // so that any growth would be the duplicate's doing.
  const size_t requests = http().urls.size();

  CrossPromo* duplicate = MakePromo();
  // A raw pointer would dangle once the object is removed; the Ref then tests as false, which is
  // what is checked below.
  engine::Ref<engine::GameObject> duplicateObject(&duplicate->gameObject());
  // The position falls from 1 to 0 at once, as the reset comes before the duplicate is found to be
  // superfluous and removed.
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 0);
  // Frames for the removal to happen, and for a fetch to show if the duplicate were to start one.
  tw().Step(3);
  EXPECT_FALSE(duplicateObject);
  EXPECT_EQ(CrossPromo::i.Get(), promo);
  EXPECT_EQ(http().urls.size(), requests) << "the duplicate fetches nothing";
}

TEST_F(CrossPromoFixture, SurvivesSceneChangesWithItsPictures) {
  ServeCatalogue("5", "com.a_1\ncom.b_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilAnswered(4));
  // An ordinary object as a control: its disappearance proves that the unloading took place, so
  // the survival of the CrossPromo means something.
  engine::Ref<engine::GameObject> sceneObject(world().CreateGameObject("MenuThing"));

  world().UnloadSceneObjects();  // what loading the next scene does first
  tw().Step();
  EXPECT_FALSE(sceneObject);
  ASSERT_EQ(CrossPromo::i.Get(), promo);
  ASSERT_EQ(promo->downloadedSprites.size(), 2u);
  // The picture of com.b, which has not been offered yet; the step after the scene change relies
  // on it.
  EXPECT_TRUE(promo->downloadedSprites[1]);
  tw().StepSeconds(5);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
  // All pictures are there, so the icon is visible straight away, with no frame stepped in
  // between.
  CrossPromo::ShowCrossPromotionIcon();
  EXPECT_TRUE(IconVisible(*promo));
}

TEST_F(CrossPromoFixture, APackageListedTwiceStopsThePicturesThereAndTheRotationGoesOn) {
  ServeCatalogue("5", "com.a_1\ncom.b_1\ncom.a_2\ncom.c_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  // Two texts and only two pictures, not four.
  ASSERT_TRUE(StepUntilAnswered(4));
  tw().Step(5);
  const std::vector<std::string> pictures{PicturesUrl() + "com.a_1", PicturesUrl() + "com.b_1"};
  EXPECT_EQ(http().UrlsUnder(PicturesUrl()), pictures);
  EXPECT_EQ(log_.CountContaining("listed twice", engine::LogLevel::Error), 1);

  tw().StepSeconds(5);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
  // One step can pass over several lines: from position 2 it goes on to com.c within the same five
  // seconds.
  tw().StepSeconds(5);  // the second com.a line counts as offered already: skipped
  EXPECT_EQ(promo->offeredPackage(), "com.c");
  EXPECT_EQ(IconPicture(*promo), "") << "no holder was made for it";
}

// ---- the icon -----------------------------------------------------------------------------------

TEST_F(CrossPromoFixture, AShowWaitsForTheFirstPicture) {
  server().ServeText("/settings.txt", "30");
  server().ServeText("/catalogue.txt", "com.a_1\ncom.b_1");
  // Only the first picture is slow. That opens a gap between the offer of com.a and the arrival of
  // its picture in which the icon can be examined, and com.b's quick picture must not fill it.
  server().ServeSlow("/games/com.a_1", heelwell::testing::SvgBytes(16, 16, "#FF0000"), 64, 80ms);
  ServePicture("com.b_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  CrossPromo::ShowCrossPromotionIcon();

  // The package is chosen as soon as the catalogue is read, without waiting for pictures.
  ASSERT_TRUE(StepUntilOffered(*promo, "com.a"));
  EXPECT_TRUE(promo->showPending());
  // The icon's root object itself is switched off, so a player sees no empty frame meanwhile.
  EXPECT_FALSE(IconRoot(*promo)->activeSelf());
  EXPECT_FALSE(IconVisible(*promo));

  ASSERT_TRUE(StepUntil([&] { return IconVisible(*promo); }));
  EXPECT_EQ(IconPicture(*promo), "com.a_1") << "the first picture to arrive is game 1's";
  EXPECT_TRUE(IconRoot(*promo)->GetComponent<engine::Animator>()->GetBool("Animate"));
  EXPECT_FALSE(promo->hidden());
  // The link carries the package alone, without the category suffix; its form is the Android one,
  // the platform the fixture sets.
  EXPECT_EQ(promo->offeredStoreLink(), "https://store.example.com/store/apps/details?id=com.a");
}

TEST_F(CrossPromoFixture, AHideWhileAShowIsPendingStaysHidden) {
  server().ServeText("/settings.txt", "2");
  server().ServeText("/catalogue.txt", "com.a_1\ncom.b_1");
  server().ServeSlow("/games/com.a_1", heelwell::testing::SvgBytes(16, 16, "#FF0000"), 64, 80ms);
  ServePicture("com.b_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  CrossPromo::ShowCrossPromotionIcon();
  ASSERT_TRUE(StepUntilOffered(*promo, "com.a"));  // pictures requested, none arrived yet

  // A hide withdraws the waiting show, so the pictures that arrive afterwards find nothing to
  // reveal.
  CrossPromo::HideCrossPromotionIcon();
  ASSERT_TRUE(StepUntilAnswered(4));
  // Six seconds are three intervals of two, so a rotation still running would have moved on from
  // com.a.
  tw().StepSeconds(6);
  EXPECT_FALSE(IconVisible(*promo));
  EXPECT_FALSE(IconRoot(*promo)->activeSelf());
  EXPECT_FALSE(promo->showPending());
  EXPECT_TRUE(promo->hidden());
  EXPECT_EQ(promo->offeredPackage(), "com.a") << "no rotation while hidden";
}

TEST_F(CrossPromoFixture, AClickOpensTheOfferedGamesPageThenOffersTheNext) {
  // An interval of 30 seconds keeps the timed rotation out of the way, so that the changes below
  // come from the clicks.
  ServeCatalogue("30", "com.a_1\ncom.b_1\ncom.c_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  CrossPromo::ShowCrossPromotionIcon();
  ASSERT_TRUE(StepUntilAnswered(5));
  ASSERT_TRUE(IconVisible(*promo));
  ASSERT_EQ(promo->offeredPackage(), "com.a");

  // The page opened is that of the game on the icon at the time of the click; the step to the next
  // game comes after it. Offer and icon change within the call, without a frame.
  Click(*promo);
  EXPECT_EQ(app().OpenedUrls(), Lines({"https://store.example.com/store/apps/details?id=com.a"}));
  // The counter was set when com.a was offered; the click does not raise it again.
  EXPECT_EQ(store().GetInt("com.a"), 1);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
  EXPECT_EQ(IconPicture(*promo), "com.b_1");

  Click(*promo);
  EXPECT_EQ(app().OpenedUrls().back(), "https://store.example.com/store/apps/details?id=com.b");
  EXPECT_EQ(promo->offeredPackage(), "com.c");
  // One listener at a time: a click opened one page, not one per rotation step so far.
  EXPECT_EQ(app().OpenedUrls().size(), 2u);
}

TEST_F(CrossPromoFixture, StorePageFollowsThePlatform) {
  services::DesktopAppService::Config config;
  config.platform = services::Platform::IOS;
  config.applicationIdentifier = "1234567890";
  config.headless = true;
  services::DesktopAppService ios(config);
  // Takes the place of the fixture's Android service, before the CrossPromo exists and can ask for
  // it.
  world().SetService<services::AppService>(&ios);
  // On this platform the packages are numeric ids. The own line has category 0, so no filter
  // applies and the first line is offered, without selectCategory being set.
  ServeCatalogue("30", "987654321_0\n1234567890_0");
  CrossPromo* promo = MakePromo();
  ASSERT_TRUE(StepUntilOffered(*promo, "987654321"));
  EXPECT_EQ(promo->offeredStoreLink(), "itms-apps://apps.example.com/app/id987654321");
  world().DestroyNow(&promo->gameObject());  // before the local app service goes
}

TEST_F(CrossPromoFixture, TheOfferedGameDoesNotChangeWhileTheIconIsHidden) {
  ServeCatalogue("4", "com.a_1\ncom.b_1\ncom.c_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  CrossPromo::ShowCrossPromotionIcon();
  ASSERT_TRUE(StepUntilAnswered(5));
  ASSERT_EQ(promo->offeredPackage(), "com.a");

  CrossPromo::HideCrossPromotionIcon();  // the player opens the level selection
  // Thirteen seconds hold three intervals of four, in which com.b and com.c would otherwise have
  // had their turn.
  tw().StepSeconds(13);
  EXPECT_EQ(promo->offeredPackage(), "com.a");
  EXPECT_EQ(store().GetInt("com.b"), 0);
  // Neither the counters nor the position move while hidden, so no game's turn is lost.
  EXPECT_EQ(store().GetInt(keys::kGameToShow), 1);

  CrossPromo::ShowCrossPromotionIcon();  // back on the main panel
  EXPECT_TRUE(IconVisible(*promo));
  // One whole interval after the return is enough for one step, and that step continues with the
  // game next in line.
  tw().StepSeconds(4);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
}

// ---- failures -----------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  // Sets up the server's answers; a path it leaves out is answered as not found.
  std::function<void(services::LoopbackServer&)> serve;
  size_t requests;  // made before the feature goes idle
};

class CrossPromoFailure : public CrossPromoFixture,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CrossPromoFailure, LeavesTheFeatureIdleAndTheStoreUntouched) {
  // The answers have to be in place before the first frame, in which the component starts asking.
  GetParam().serve(server());
  CrossPromo* promo = MakePromo();
  CrossPromo::ShowCrossPromotionIcon();
  ASSERT_TRUE(StepUntilAnswered(GetParam().requests));
  // Forty seconds of game time are many times the 5-second interval used in these cases, so a
  // retry or a rotation would have shown itself.
  tw().StepSeconds(40);
  tw().Step(20);

  EXPECT_EQ(http().urls.size(), GetParam().requests) << "nothing is retried";
  EXPECT_TRUE(http().UrlsUnder(PicturesUrl()).empty());
  // Only the cycle position the CrossPromo resets when it is created.
  ASSERT_EQ(store().values().size(), 1u);
  // No counter was written, so a failed download does not cost any game its turn.
  EXPECT_EQ(store().values().begin()->first, keys::kGameToShow);
  // The show request is neither fulfilled nor dropped; it keeps waiting.
  EXPECT_TRUE(promo->showPending());
  EXPECT_FALSE(IconVisible(*promo));
  EXPECT_TRUE(promo->offeredPackage().empty());
}

// Served along with each bad settings text, so that the settings alone can be the cause of the
// failure.
const char kGoodCatalogue[] = "com.a_1\ncom.b_1";

// The number of requests tells how far the sequence got: 1 means that the settings failed and the
// catalogue was never asked for, 2 that the catalogue failed and no picture was.
INSTANTIATE_TEST_SUITE_P(
    Servers, CrossPromoFailure,
    ::testing::Values(
        FailureCase{
            "SettingsNotFound",
            [](services::LoopbackServer& s) { s.ServeText("/catalogue.txt", kGoodCatalogue); }, 1},
        FailureCase{"SettingsNotANumber",
                    [](services::LoopbackServer& s) {
                      s.ServeText("/settings.txt", "five");
                      s.ServeText("/catalogue.txt", kGoodCatalogue);
                    },
                    1},
        FailureCase{"SettingsNumberWithText",
                    [](services::LoopbackServer& s) {
                      // A parser that stops at the first non-digit would read 30 here; the whole
                      // text has to be a number.
                      s.ServeText("/settings.txt", "30 seconds");
                      s.ServeText("/catalogue.txt", kGoodCatalogue);
                    },
                    1},
        FailureCase{"SettingsOverItsCap",
                    [](services::LoopbackServer& s) {
                      // One byte beyond the limit is enough for the text to be refused.
                      s.ServeBig("/settings.txt", services::kSettingsTextBodyCap + 1, false);
                      s.ServeText("/catalogue.txt", kGoodCatalogue);
                    },
                    1},
        FailureCase{"SettingsSlowerThanTheTimeOut",
                    [](services::LoopbackServer& s) {
                      // Outlasts the 1000 ms to which the fixture's client cuts the total
                      // time-out.
                      s.ServeSlow("/settings.txt", "3000000000", 1, 200ms);
                      s.ServeText("/catalogue.txt", kGoodCatalogue);
                    },
                    1},
        FailureCase{"CatalogueNotFound",
                    [](services::LoopbackServer& s) { s.ServeText("/settings.txt", "5"); }, 2},
        FailureCase{"CatalogueOverItsCap",
                    [](services::LoopbackServer& s) {
                      s.ServeText("/settings.txt", "5");
                      s.ServeBig("/catalogue.txt", services::kCatalogueBodyCap + 1, true);
                    },
                    2},
        FailureCase{"CatalogueSlowerThanTheTimeOut",
                    [](services::LoopbackServer& s) {
                      s.ServeText("/settings.txt", "5");
                      s.ServeSlow("/catalogue.txt", kGoodCatalogue, 2, 200ms);
                    },
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossPromoFixture, AServerThatIsDownLeavesTheFeatureIdle) {
  services::LoopbackServer gone;
  ASSERT_TRUE(gone.Start());
  // The world holds a pointer to this member, so assigning to it redirects the CrossPromo made
  // afterwards.
  endpoints_ = CrossPromoEndpoints::ForServer(gone.Url(""));
  // Starting and then stopping the server yields an address that was valid a moment ago and now
  // has nobody listening.
  gone.Stop();
  CrossPromo* promo = MakePromo();
  CrossPromo::ShowCrossPromotionIcon();
  // A refused connection counts as an answer too, since the callback runs with the failure.
  ASSERT_TRUE(StepUntilAnswered(1));
  tw().StepSeconds(20);
  EXPECT_EQ(http().urls.size(), 1u);
  EXPECT_EQ(store().values().size(), 1u);
  EXPECT_TRUE(promo->showPending());
  EXPECT_FALSE(IconVisible(*promo));
}

TEST_F(CrossPromoFixture, AsksForEachTextWithItsOwnCapAndTheUsualTimeOuts) {
  ServeCatalogue("30", "com.a_1");
  MakePromo()->selectCategory = Category::Uncategorized;
  // Settings, catalogue and one picture, asked for in that order, which the indexes below rely on.
  ASSERT_TRUE(StepUntilAnswered(3));
  ASSERT_EQ(http().asked.size(), 3u);
  EXPECT_EQ(http().urls[0], server().Url("/settings.txt"));
  EXPECT_EQ(http().asked[0].maxBodyBytes, services::kSettingsTextBodyCap);
  EXPECT_EQ(http().urls[1], server().Url("/catalogue.txt"));
  EXPECT_EQ(http().asked[1].maxBodyBytes, services::kCatalogueBodyCap);
  EXPECT_EQ(http().asked[2].maxBodyBytes, services::kPictureBodyCap);
  // The recording client stores the options before it shortens the total time-out, so the values
  // seen here are those the game asked for.
  for (const auto& options : http().asked) {
    EXPECT_EQ(options.connectTimeout, 5s);
    EXPECT_EQ(options.totalTimeout, 15s);
  }
}

// ---- malformed lines ---------------------------------------------------------------------------

// A malformed line abandons the step where it is read, with an error; what the step stored before
// stays. With a category filter every line is read, so one bad line stops every step; without
// one, only the steps that reach it stop, and as the position then stays, all later ones too.
struct MalformedCase {
  const char* name;
  std::string catalogue;
  std::vector<std::string> offered;  // packages stored as offered after several steps
  size_t pictures;                   // picture requests made
  // The position left in the store: 0 when no step succeeded, 1 when only the first line was
  // offered.
  int gameToShow;
};

class CrossPromoMalformed : public CrossPromoFixture,
                            public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(CrossPromoMalformed, AbandonsTheStepWhereTheLineIsRead) {
  const MalformedCase& c = GetParam();
  ServeCatalogue("1", c.catalogue);
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilAnswered(2 + c.pictures));
  // With an interval of one second this holds three timed steps; the extra half second keeps the
  // third away from the edge of the stretch.
  tw().StepSeconds(3.5f);
  tw().Step(10);

  EXPECT_EQ(http().UrlsUnder(PicturesUrl()).size(), c.pictures);
  EXPECT_GE(log_.CountContaining("is malformed", engine::LogLevel::Error), 3)
      << "every step that reaches the line says so";
  std::vector<std::string> offered;
  // Every key but the position is a package's counter here, since the test stores nothing of its
  // own.
  for (const auto& [key, value] : store().values())
    if (key != keys::kGameToShow && store().GetInt(key) > 0) offered.push_back(key);
  EXPECT_EQ(offered, c.offered);
  EXPECT_EQ(store().GetInt(keys::kGameToShow), c.gameToShow);
}

// In the second row the first step offers com.a and moves to position 1; each later step stops at
// "com.b_", so com.c is never offered. All three pictures are still requested, because they are
// fetched by line, without reading the category. In the last row the very first step fails, which
// is before any picture is asked for.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, CrossPromoMalformed,
    ::testing::Values(
        MalformedCase{"UnderAFilterAnyBadLineStopsEveryStep",
                      "com.heelwell.footdoctor_5\ncom.a_5\ncom.x\ncom.c_5", Lines({}), 0, 0},
        MalformedCase{"AnEmptyCategoryStopsTheRotationThere", "com.a_1\ncom.b_\ncom.c_1",
                      Lines({"com.a"}), 3, 1},
        MalformedCase{"ACategoryThatIsNoNumberStopsTheRotationThere", "com.a_1\ncom.b_x\ncom.c_1",
                      Lines({"com.a"}), 3, 1},
        MalformedCase{
            "AFirstLineWithoutCategoryStopsBeforeThePictures", "com.x\ncom.a_1", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the rotation interval ---------------------------------------------------------------------

class CrossPromoInterval : public CrossPromoFixture,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(CrossPromoInterval, ZeroOrLessOffersOneGameWithAWarning) {
  ServeCatalogue(GetParam(), "com.a_1\ncom.b_1\ncom.c_1");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilOffered(*promo, "com.a"));
  // Thirty seconds without a change show that the interval of zero or less is not taken as "repeat
  // at once".
  tw().StepSeconds(30);
  EXPECT_EQ(promo->offeredPackage(), "com.a");
  EXPECT_EQ(store().GetInt("com.b"), 0);
  EXPECT_EQ(log_.CountContaining("rotation interval", engine::LogLevel::Warning), 1);
  // A click still moves on: only the timed repetition is off.
  Click(*promo);
  EXPECT_EQ(promo->offeredPackage(), "com.b");
}

// The second text is surrounded by white space and still has to be read as a number: if it were
// refused, the catalogue would not be fetched and com.a never offered.
INSTANTIATE_TEST_SUITE_P(Settings, CrossPromoInterval, ::testing::Values("0", " -3\n"));

// ---- a hostile catalogue ------------------------------------------------------------------------

TEST_F(CrossPromoFixture, AHostileCatalogueCannotTouchThePlayersStateAndIsRequestedEncoded) {
  // Counters are stored under the package's name, so a game called TotalCoins would overwrite this
  // value with its own count. Such lines must be dropped on arrival.
  store().SetInt(keys::kTotalCoins, 120);
  store().SetInt(keys::kUnlockedLevels, 3);
  ServeCatalogue("3",
                 "TotalCoins_5\n"
                 "com.good_5\n"
                 "../../settings_5\n"
                 "com.with space_5\n"
                 "UnlockedLevels_0\n"
                 "GameToShow_5\n"
                 "com.odd_5/../x?y#z\n"
                 "\n"
                 // dots alone would make the picture address the server's root
                 "..\n"
                 "._5\n"
                 "com..x_5\n"
                 ".com.x_5\n"
                 "com.x._5\n"
                 "com.last_5");
  CrossPromo* promo = MakePromo();
  promo->selectCategory = Category::Uncategorized;
  ASSERT_TRUE(StepUntilOffered(*promo, "com.good"));
  // Two texts and the pictures of the three lines that are kept.
  ASSERT_TRUE(StepUntilAnswered(5));
  // At an interval of 3 seconds this covers four steps, enough for each of the three remaining
  // games to be offered and have its counter written.
  tw().StepSeconds(12);

  EXPECT_EQ(store().GetInt(keys::kTotalCoins), 120);
  EXPECT_EQ(store().GetInt(keys::kUnlockedLevels), 3);
  EXPECT_FALSE(store().HasKey("../../settings"));
  EXPECT_FALSE(store().HasKey("com.with space"));
  // Of 14 lines, 11 are dropped. "com.odd_5/../x?y#z" stays, since its package, com.odd, is well
  // formed; only what follows the underscore is strange.
  EXPECT_EQ(promo->linesInUse(), Lines({"com.good_5", "com.odd_5/../x?y#z", "com.last_5"}));
  // Each dropped line is reported once, when the catalogue arrives, not at every step.
  EXPECT_EQ(log_.CountContaining("dropped", engine::LogLevel::Error), 11);
  // The line goes into the picture address as one encoded path segment.
  const std::vector<std::string> pictures{PicturesUrl() + "com.good_5",
                                          PicturesUrl() + "com.odd_5%2F..%2Fx%3Fy%23z",
                                          PicturesUrl() + "com.last_5"};
  EXPECT_EQ(http().UrlsUnder(PicturesUrl()), pictures);
  EXPECT_EQ(server().RequestCount("/"), 0);
  // The total over all paths, so a request that went astray to some other address would be noticed
  // as well.
  EXPECT_EQ(server().RequestCount(), 2 + static_cast<int>(pictures.size()));
}

// ---- a catalogue cannot bloat the store ---------------------------------------------------------

// A long catalogue is read up to kMaxCatalogueLines lines; counters of games no longer in use
// (an earlier catalogue's, another category's) leave the store, the game's own keys stay.
TEST_F(CrossPromoFixture, ALongCatalogueIsReadInPartAndOnlyTheCountersInUseStay) {
  store().SetInt(keys::kTotalCoins, 120);
  store().SetString(keys::kRewardType, keys::kRewardCoins);
  store().SetInt("BestStars3", 2);  // own keys numbered by level
  store().SetString(keys::kLanguage, "de");
  store().SetInt("com.gone.earlier", 1);  // listed by an earlier catalogue
  store().SetInt("com.g2", 1);            // listed, but of another category
  store().SetInt("com.g253", 1);          // listed and in use: offered in the last run
  // This game's own line, 250 games of another category, then games of this game's category of
  // which only the first five are within the lines read.
  std::string text = std::string(kOwnId) + "_5";
  for (int n = 2; n <= 251; ++n) text += engine::Str("\ncom.g", n, "_2");
  for (int n = 252; n <= 300; ++n) text += engine::Str("\ncom.g", n, "_5");
  // A text over the cap would be refused as a whole, and the limit on lines would not be tested.
  ASSERT_LE(text.size(), services::kCatalogueBodyCap);
  ServeCatalogue("3", text);
  CrossPromo* promo = MakePromo();
  ASSERT_TRUE(StepUntilOffered(*promo, "com.g252"));
  // Pictures are requested only for the five lines in use, not for all those read.
  ASSERT_TRUE(StepUntilAnswered(2 + 5));

  EXPECT_EQ(promo->linesInUse(),
            Lines({"com.g252_5", "com.g253_5", "com.g254_5", "com.g255_5", "com.g256_5"}));
  EXPECT_EQ(http().UrlsUnder(PicturesUrl()).size(), 5u);
  EXPECT_EQ(log_.CountContaining("after line 256", engine::LogLevel::Error), 1);
  std::vector<std::string> keys;
  for (const engine::StoreEntry& entry : store().Entries()) keys.push_back(entry.key);
  // com.gone.earlier and com.g2 have left the store; com.g252 is new from the offer just made, and
  // com.g253 stays although it was not offered in this run. The list is in the store's key order.
  EXPECT_EQ(keys, Lines({"BestStars3", keys::kGameToShow, keys::kLanguage, keys::kRewardType,
                         keys::kTotalCoins, "com.g252", "com.g253"}));
  EXPECT_EQ(store().GetInt("com.g253"), 1);
  EXPECT_EQ(store().GetInt(keys::kTotalCoins), 120);
}

// The stars of each level are the player's own, for any number of levels: the counters' clean-up
// keeps them, and a catalogue game named like one never gets in to overwrite it.
TEST_F(CrossPromoFixture, TheStarsOfEveryLevelStayAndNoCatalogueGameIsNamedLikeThem) {
  store().SetInt("BestStars0", 3);
  store().SetInt("BestStars10", 2);  // a level beyond the shipped ten: levels are content
  // The middle line has this game's category and would be offered if its package, BestStars5, were
  // not refused for its name.
  ServeCatalogue("3", std::string(kOwnId) + "_5\nBestStars5_5\ncom.g1_5");
  CrossPromo* promo = MakePromo();
  ASSERT_TRUE(StepUntilOffered(*promo, "com.g1"));
  // Two texts and a single picture: the refused line gets no request.
  ASSERT_TRUE(StepUntilAnswered(2 + 1));

  EXPECT_EQ(promo->linesInUse(), Lines({"com.g1_5"}));
  EXPECT_EQ(log_.CountContaining("BestStars5_5", engine::LogLevel::Error), 1);
  EXPECT_EQ(store().GetInt("BestStars0"), 3);
  EXPECT_EQ(store().GetInt("BestStars10"), 2);
  // Level 5 had no stars stored, so a key by that name could only have come from the catalogue.
  EXPECT_FALSE(store().HasKey("BestStars5"));
}

// ---- content ------------------------------------------------------------------------------------

TEST_F(CrossPromoFixture, TheTemplatesConfigurationIsChecked) {
  std::vector<engine::ContentError> errors;
  // Five faults in one component: CrossPromoGO refers to the very object that carries the
  // component, cpIcon is null, one link has a scheme other than HTTP, the other is empty, and
  // downloadedImagesParent is not given.
  world().content().LoadText("broken.json", R"({"objects": [
    {"id": 1, "name": "CrossPromo", "components": [
      {"type": "Button"},
      {"type": "CrossPromo", "fields": {"CrossPromoGO": {"ref": 1}, "cpIcon": null,
        "storeSettingLink": "ftp://example.com/settings.txt", "storeTextLink": "",
        "androidStoreHost": "https://store.example.com", "iosStoreHost": "itms-apps://apps.example.com"}}]}
  ]})",
                             &errors);
  std::string all;
  // The messages are joined because each fault has to be reported in the same load; a check that
  // ended at the first one would fail the searches below.
  for (const auto& e : errors) all += e.ToString() + "\n";
  EXPECT_NE(all.find("CrossPromoGO must be below"), std::string::npos) << all;
  EXPECT_NE(all.find("cpIcon"), std::string::npos) << all;
  EXPECT_NE(all.find("storeSettingLink"), std::string::npos) << all;
  EXPECT_NE(all.find("storeTextLink"), std::string::npos) << all;
  EXPECT_NE(all.find("downloadedImagesParent"), std::string::npos) << all;
}

}  // namespace
}  // namespace heelwell::game::testing
