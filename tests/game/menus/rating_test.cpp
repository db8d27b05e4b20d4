// The rating dialog, opened from the main menu's rate button and answered through its star,
// rate and close buttons where the player sees them.
#include "game/menus/rating.hpp"

#include <gtest/gtest.h>

#include "engine/anim/tween.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "game/menus/menus_fixture.hpp"

namespace heelwell::game {
namespace {

using engine::Arg;
using testing::MenusWorld;

// The world is a member, so every test starts from a fresh menu with its own dialog. `rating` is a
// plain pointer into that world and owns nothing.
class RatingDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    w.StartMenu();
    // The instance is read after StartMenu, once the dialog exists. A failed assertion here ends
    // SetUp and keeps the test body from running on a null pointer.
    rating = Rating::instance.Get();
    ASSERT_NE(rating, nullptr);
  }
  // The stars as the player sees them: '*' filled, '.' empty.
  std::string Stars() {
    // A star with a sprite that is neither of the two becomes '?', so a comparison with a pattern
    // such as "**..." fails instead of passing it off as empty.
    std::string out;
    for (const auto& star : rating->Stars) {
      const engine::Sprite* sprite = star->GetComponent<engine::Image>()->sprite;
      out += sprite == rating->filled ? '*' : sprite == rating->Empty ? '.' : '?';
    }
    return out;
  }
  bool Open() { return rating->rateUs->activeInHierarchy(); }
  // Looks at the buttons' own flags, not at the dialog around them. False means that at least one
  // is off, so tests that need both hidden check them one by one.
  bool Buttons() { return rating->rateUsButton->activeSelf() && rating->CloseButton->activeSelf(); }
  bool Animating() { return rating->StarAnima->enabled(); }
  void OpenDialog() { w.Tap("MainMenuManager", "RateUs"); }
  // Stars are counted from one: Choose(5) presses Stars[4]. Zero is not a valid argument, since
  // the index would wrap round to a huge value.
  void Choose(int stars) { w.TapObject(*rating->Stars[static_cast<size_t>(stars - 1)].Get()); }

  MenusWorld w;
  Rating* rating = nullptr;
};

TEST_F(RatingDialog, OpensWithTheStarsAnimatedAndNoButtons) {
  EXPECT_FALSE(Open());
  OpenDialog();
  EXPECT_TRUE(Open());
  EXPECT_EQ(Stars(), "**...");
  EXPECT_TRUE(Animating());
  EXPECT_FALSE(rating->rateUsButton->activeSelf());
  EXPECT_FALSE(rating->CloseButton->activeSelf());
}

TEST_F(RatingDialog, FiveStarsThenRateOpensTheStorePageAndCloses) {
  OpenDialog();
  Choose(5);
  EXPECT_EQ(Stars(), "*****");
  EXPECT_FALSE(Animating());
  EXPECT_TRUE(Buttons());
  // The tap itself takes frames, so the button's tween may be running or already at its end by
  // now; either shows that it was started.
  EXPECT_TRUE(rating->rateUsButton->GetComponent<engine::Tween>()->isPlaying() ||
              rating->rateUsButton->GetComponent<engine::Tween>()->position() == 1.0f);
  // Indices 2 to 4 are stars three to five, the ones still empty when the dialog opened.
  for (int i = 2; i < 5; ++i)
    EXPECT_FALSE(rating->Stars[static_cast<size_t>(i)]->Child(0)->activeSelf()) << "star " << i + 1;

  w.Tap("Rating", "RateUs");
  // Asserted, because back() on an empty list would be undefined. The count also shows that one
  // tap opens one page.
  ASSERT_EQ(w.app().OpenedUrls().size(), 1u);
  EXPECT_EQ(w.app().OpenedUrls().back(),
            AdsInappManager::instance->rateUsUrlPrefix + MenusWorld::kApplicationId);
  EXPECT_FALSE(Open());
}

TEST_F(RatingDialog, OneStarThenFourFillsTheFirstFour) {
  OpenDialog();
  Choose(1);
  EXPECT_EQ(Stars(), "*....");
  EXPECT_TRUE(Buttons());
  Choose(4);
  EXPECT_EQ(Stars(), "****.");
  EXPECT_TRUE(Open());
}

TEST_F(RatingDialog, ClosedWithoutRatingItOpensAgainFromTwoStars) {
  OpenDialog();
  Choose(4);
  w.Tap("Rating", "CloseRateUs");
  EXPECT_FALSE(Open());
  EXPECT_TRUE(w.app().OpenedUrls().empty());
  // Sprites can be read while the dialog is hidden. The other three stars are left open here and
  // checked at the next opening.
  EXPECT_EQ(Stars().substr(0, 2), "**") << "stars 1 and 2 are filled on closing";

  OpenDialog();
  EXPECT_TRUE(Open());
  EXPECT_EQ(Stars(), "**...");
  EXPECT_TRUE(Animating());
  EXPECT_FALSE(rating->rateUsButton->activeSelf());
  EXPECT_FALSE(rating->CloseButton->activeSelf());
}

TEST_F(RatingDialog, TheCloseButtonIsNotThereBeforeAStarIsChosen) {
  OpenDialog();
  // FindButton gives null for a hidden button, where Tap would throw.
  EXPECT_EQ(w.FindButton("Rating", "CloseRateUs"), nullptr);
  // A press where the close button will be lands on the dialog and changes nothing.
  w.TapScreen(w.ScreenCenter(*rating->CloseButton.Get()));
  EXPECT_TRUE(Open());
  EXPECT_EQ(Stars(), "**...");
  Choose(3);
  EXPECT_NE(w.FindButton("Rating", "CloseRateUs"), nullptr);
}

TEST_F(RatingDialog, NotNowClosesItWithoutRatingUntilAStarIsChosen) {
  OpenDialog();
  ASSERT_NE(w.FindButton("Rating", "NotNow"), nullptr) << "a way out before any star is chosen";
  w.Tap("Rating", "NotNow");
  EXPECT_FALSE(Open());
  EXPECT_TRUE(w.app().OpenedUrls().empty()) << "nothing was rated";

  OpenDialog();
  EXPECT_NE(w.FindButton("Rating", "NotNow"), nullptr) << "again at the next opening";
  Choose(2);
  EXPECT_EQ(w.FindButton("Rating", "NotNow"), nullptr) << "rate and close take its place";
  EXPECT_TRUE(Buttons());
}

TEST_F(RatingDialog, LastsTheWholeRunAndALaterCopyDestroysItself) {
  ASSERT_NE(rating->gameObject().FindChild("RateUsDialog"), nullptr);
  // The Ref turns false once its object is destroyed, so the copy can be checked after the step
  // without touching a dead pointer.
  const engine::Ref<engine::GameObject> copy(w.world().Instantiate(rating->gameObject()));
  w.Step();
  EXPECT_FALSE(copy) << "the copy destroys its own object";
  EXPECT_EQ(Rating::instance.Get(), rating);
  EXPECT_EQ(w.world().FindByName("Rating"), &rating->gameObject());
  EXPECT_TRUE(rating->gameObject().activeInHierarchy());
  // Through a level and back, the same dialog serves the menu.
  w.Tap("MainMenuManager", "PlayButton");
  w.Tap("MainMenuManager", "SelectLevel", Arg(int32_t{0}));
  // StepUntil also returns when the time runs out, so the scene is asserted separately afterwards.
  w.StepUntil([&] { return w.Scene() == MenusWorld::kGameplayScene; }, 3);
  ASSERT_EQ(w.Scene(), MenusWorld::kGameplayScene);
  w.world().scenes().LoadScene(MenusWorld::kMenuScene);
  w.Step(2);
  EXPECT_EQ(Rating::instance.Get(), rating);
  OpenDialog();
  EXPECT_TRUE(Open());
}

}  // namespace
}  // namespace heelwell::game
