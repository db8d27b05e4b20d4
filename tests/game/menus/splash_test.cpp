// The splash: the percentage under the loading bar, the tap that leads to the main menu after
// `timeToLoadNextScene` whatever the consent step is doing, and the consent step itself.
#include <gtest/gtest.h>

#include <deque>

#include "engine/render/render_system.hpp"
#include "engine/util/log.hpp"
#include "game/menus/gdpr_script.hpp"
#include "game/menus/menus_fixture.hpp"
#include "game/menus/percentage_cal.hpp"

namespace heelwell::game {
namespace {

using services::ConsentStatus;
using services::FormError;
using testing::MenusWorld;

// ---- the percentage ---------------------------------------------------------------------------

struct FillCase {
  // The share of the bar that is filled, from 0 to 1.
  float fill;
  const char* shown;
};

// The cases tell truncating from rounding: 0.456 is 45.6 percent and must read "45%", not 46, and
// 0.999 must read "99%", so that "100%" appears only for a full bar.
TEST(PercentageCal, ShowsTheFillAsAWholePercentTruncated) {
  heelwell::testing::TestWorld tw;
  engine::GameObject* go = tw.world().CreateGameObject("Bar");
  auto* image = go->AddComponent<engine::Image>();
  image->type = engine::Image::Type::Filled;
  auto* label = go->AddComponent<engine::Text>();
  auto* cal = go->AddComponent<PercentageCal>();
  cal->fill = image;
  cal->counter = label;
  for (const FillCase c :
       {FillCase{0, "0%"}, FillCase{0.456f, "45%"}, FillCase{0.999f, "99%"}, FillCase{1, "100%"}}) {
    image->fillAmount = c.fill;
    // The label is written by the component during a frame, so each new fill needs a step before
    // the text is read.
    tw.Step();
    EXPECT_EQ(label->text, c.shown) << "fill " << c.fill;
  }
}

TEST(PercentageCal, FollowsTheSplashContentsLoadingBarToTheEnd) {
  MenusWorld w;
  w.StartSplash();
  auto* cal = w.world().FindObjectOfType<PercentageCal>();
  ASSERT_NE(cal, nullptr);
  engine::Image& fill = *cal->fill.Get();
  float last = fill.fillAmount;
  bool rose = false;
  for (int i = 0; i < 300; ++i) {
    w.Step();
    // Latches on the first rise, so frames in which the bar stands still do not fail the test.
    rose = rose || fill.fillAmount > last;
    last = fill.fillAmount;
  }
  EXPECT_TRUE(rose) << "the content animates the bar";
  // Exact equality matters: a bar resting at 0.999 would leave the label at "99%".
  EXPECT_EQ(fill.fillAmount, 1.0f);
  EXPECT_EQ(cal->counter->text, "100%");
}

// ---- the tap ----------------------------------------------------------------------------------

// The consent facility as a slow network makes it: form loads wait until the test lets them go.
class SlowFormConsent final : public services::ConsentFacility {
 public:
  // Only a reference is kept, so the wrapped facility must outlive this one. Everything except the
  // form load is passed on to it, so scripts and status set on the fake still apply.
  explicit SlowFormConsent(services::FakeConsentFacility& inner) : inner_(inner) {}
  void RequestConsentInfoUpdate(const services::ConsentRequestParameters& p,
                                services::ConsentErrorCallback cb) override {
    inner_.RequestConsentInfoUpdate(p, std::move(cb));
  }
  bool IsConsentFormAvailable() const override { return inner_.IsConsentFormAvailable(); }
  ConsentStatus GetConsentStatus() const override { return inner_.GetConsentStatus(); }
  // The wrapped facility never hears of the load; the callback stays here, unanswered, until the
  // test calls it.
  void LoadConsentForm(LoadCallback cb) override { held.push_back(std::move(cb)); }
  services::ConsentOverlay Overlay() const override { return inner_.Overlay(); }
  void Accept() override { inner_.Accept(); }
  void Decline() override { inner_.Decline(); }
  // Public so that a test can count the waiting loads and answer them, oldest first.
  std::deque<LoadCallback> held;

 private:
  services::FakeConsentFacility& inner_;
};

// How far the consent step has come when the tap arrives. AnswerNotIn leaves the information
// update undelivered, FormLoading stops at a form that has not arrived, and the others let the
// update through with no further script, with an error, or with a form that is shown and accepted.
enum class ConsentStage { AnswerNotIn, FormLoading, NotRequired, UpdateFailed, FormAnswered };

struct TapCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  ConsentStage stage;
};

class SplashTap : public ::testing::TestWithParam<TapCase> {};

// The consent stage is set up first, then the tap is timed against the splash's own wait. The same
// bounds hold for every stage, so a consent step that delayed or blocked the menu would fail its
// case.
TEST_P(SplashTap, LoadsTheMenuAfterTheWaitWhateverTheConsentStepIsDoing) {
  MenusWorld w;
  SlowFormConsent slow(w.consent());
  const ConsentStage stage = GetParam().stage;
  // Replaced before the splash loads, so that the form request lands in the slow facility; the
  // check on its held callbacks below confirms it.
  if (stage == ConsentStage::FormLoading) w.world().SetService<services::ConsentFacility>(&slow);
  if (stage == ConsentStage::UpdateFailed)
    w.consent().script().updateError = FormError{7, "offline"};
  // FormAnswered depends on this status, since a form that is not required is loaded but never
  // shown.
  if (stage == ConsentStage::FormLoading || stage == ConsentStage::FormAnswered)
    w.consent().script().statusAfterUpdate = ConsentStatus::Required;
  w.StartSplash();
  // The fake keeps its answers until they are delivered, so skipping this call is what leaves the
  // update unanswered.
  if (stage != ConsentStage::AnswerNotIn) w.consent().DeliverPending();
  // Also guards the front() call at the end of the test, which needs a held callback.
  if (stage == ConsentStage::FormLoading) {
    ASSERT_EQ(slow.held.size(), 1u);
  }
  if (stage == ConsentStage::FormAnswered) {
    ASSERT_TRUE(w.consent().Overlay().visible);
    w.consent().Accept();
    // An answer makes the consent step load a fresh form; delivering it here shows that it does
    // not come up again and cover the tap area.
    w.consent().DeliverPending();
    ASSERT_FALSE(w.consent().Overlay().visible);
  }

  auto* splash = w.world().FindObjectOfType<SplashManager>();
  ASSERT_NE(splash, nullptr);
  const float wait = splash->timeToLoadNextScene;
  // With a wait close to zero the time bounds below would prove little.
  ASSERT_GT(wait, 0.5f);
  w.Tap("SplashManager", "Tapped");
  EXPECT_TRUE(splash->loadingPanel->activeSelf()) << "the loading overlay comes up with the tap";
  const double tapped = w.world().time().time - w.world().fixedStep;  // the release frame
  // The limit is one second past the wait, so a menu that never loads ends the loop and fails the
  // scene check instead of hanging.
  const float took = w.StepUntil([&] { return w.Scene() == MenusWorld::kMenuScene; }, wait + 1);
  ASSERT_EQ(w.Scene(), MenusWorld::kMenuScene);
  const double loadedAt = w.world().time().time;
  // Requested in the first frame at or past the wait, made at the start of the next one.
  EXPECT_GE(loadedAt - tapped, wait);
  // The slack of three frames covers the overshoot to a whole frame and the load at the start of
  // the next. The printed time starts after the release frame, so it is one step shorter than the
  // span compared here.
  EXPECT_LE(loadedAt - tapped, wait + 3 * w.world().fixedStep) << "took " << took;
  if (stage == ConsentStage::FormLoading) {
    // The form arriving late changes nothing for the menu.
    auto cb = std::move(slow.held.front());
    // Taken out of the queue before it is called, so a load requested from inside the callback
    // would be queued cleanly behind it.
    slow.held.pop_front();
    // A null form with an error is the failure answer, here reaching the callback after the splash
    // scene has given way to the menu.
    cb(nullptr, FormError{2, "late"});
    w.Step();
    EXPECT_EQ(w.Scene(), MenusWorld::kMenuScene);
  }
}

INSTANTIATE_TEST_SUITE_P(Consent, SplashTap,
                         ::testing::Values(TapCase{"AnswerNotIn", ConsentStage::AnswerNotIn},
                                           TapCase{"FormLoading", ConsentStage::FormLoading},
                                           TapCase{"NotRequired", ConsentStage::NotRequired},
                                           TapCase{"UpdateFailed", ConsentStage::UpdateFailed},
                                           TapCase{"FormAnswered", ConsentStage::FormAnswered}),
                         [](const auto& info) { return std::string(info.param.name); });

// Not even the loading overlay may appear, and half a second beyond the wait shows that the press
// did not quietly start the countdown either.
TEST(SplashTapWhileTheFormIsShown, TheFormTakesThePressAndTheSplashWaits) {
  MenusWorld w;
  w.consent().script().statusAfterUpdate = ConsentStatus::Required;
  w.StartSplash();
  w.consent().DeliverPending();
  ASSERT_TRUE(w.consent().Overlay().visible);
  auto* splash = w.world().FindObjectOfType<SplashManager>();
  w.Tap("SplashManager", "Tapped");  // the tap area lies under the form
  EXPECT_FALSE(splash->loadingPanel->activeSelf());
  w.StepSeconds(splash->timeToLoadNextScene + 0.5f);
  EXPECT_EQ(w.Scene(), MenusWorld::kSplashScene);
}

TEST(SplashPrivacyNotice, OpensThePolicyAndItsAcceptHidesItWithoutLeavingTheSplash) {
  MenusWorld w;
  w.StartSplash();
  engine::GameObject& notice = w.Object("PrivacyNotice");
  ASSERT_TRUE(notice.activeInHierarchy());
  w.Tap("SplashManager", "Privacy");
  ASSERT_EQ(w.app().OpenedUrls().size(), 1u);
  const AdsInappManager& ads = *AdsInappManager::instance.Get();
  // The chosen store is the index into the list of policy addresses.
  EXPECT_EQ(w.app().OpenedUrls()[0], ads.privacyPolicyUrls[static_cast<size_t>(ads.selectStore)]);
  w.Tap("SplashManager", "AcceptGdpr");
  EXPECT_FALSE(notice.activeInHierarchy());
  // Time passes so that a scene load started by the accept button would show itself.
  w.StepSeconds(3);
  EXPECT_EQ(w.Scene(), MenusWorld::kSplashScene) << "only the tap on the screen leads on";
}

// ---- the consent step -------------------------------------------------------------------------

class ConsentStep : public ::testing::Test {
 protected:
  // Looked up anew on each call and dereferenced unchecked, so the splash must be loaded first.
  GDPRScript& Script() { return *w.world().FindObjectOfType<GDPRScript>(); }
  // A press on one of the form's buttons, through the window's pointer.
  void Press(const engine::Rect& canvasRect) {
    // The form's rectangles are in canvas units and the pointer works in window pixels, hence the
    // conversion.
    w.TapScreen(ConsentFormOverlay::ScreenCenter(w.world(), canvasRect));
  }
  engine::Vec2 Canvas() { return w.renderList().canvasSize; }
  // Looks for the form's title among the items to be drawn, which is separate from the facility's
  // own visible flag: the form could be up there and still not be drawn. The tests step a frame
  // after a delivery before asking.
  bool FormDrawn() {
    for (const auto& item : w.renderList().items)
      if (item.space == engine::RenderSpace::Overlay && item.text == "Your privacy") return true;
    return false;
  }
  MenusWorld w;
};

TEST_F(ConsentStep, AsksWithTheConfiguredTestDeviceInTheEuropeanEconomicArea) {
  w.StartSplash();
  // Must hold before the next line, which dereferences the parameters of the last request.
  ASSERT_EQ(w.consent().UpdateRequests(), 1);
  const auto& p = *w.consent().LastParameters();
  EXPECT_FALSE(p.tagForUnderAgeOfConsent);
  EXPECT_EQ(p.debugSettings.geography, services::DebugGeography::Eea);
  ASSERT_EQ(p.debugSettings.testDeviceHashedIds.size(), 1u);
  EXPECT_EQ(p.debugSettings.testDeviceHashedIds[0], Script().testDeviceHashedId);
  // Checks the content itself: the configured id has to pass the script's own test for a hashed
  // device id.
  EXPECT_TRUE(GDPRScript::IsHashedDeviceId(Script().testDeviceHashedId));
}

// The status decides only whether the form is shown; the load is requested either way.
TEST_F(ConsentStep, NotRequiredLoadsTheFormButDoesNotShowIt) {
  w.consent().script().statusAfterUpdate = ConsentStatus::NotRequired;
  w.StartSplash();
  w.consent().DeliverPending();
  w.Step();
  EXPECT_EQ(w.consent().LoadRequests(), 1);
  EXPECT_NE(Script().consentForm(), nullptr);
  EXPECT_EQ(w.consent().Shows(), 0);
  EXPECT_FALSE(FormDrawn());
}

// Every answer causes another load, but only a status still Required causes another show. Loads
// therefore run 1, 2, 3 while shows run 1, 2, 2, the last load following the consent.
TEST_F(ConsentStep, RequiredShowsTheFormAndAFreshOneAfterEachAnswerWhileStillRequired) {
  w.consent().script().statusAfterUpdate = ConsentStatus::Required;
  w.StartSplash();
  w.consent().DeliverPending();
  w.Step();
  EXPECT_EQ(w.consent().Shows(), 1);
  EXPECT_TRUE(FormDrawn());
  const auto first = Script().consentForm();

  // Not consenting leaves consent required: a fresh form is loaded and shown again.
  Press(ConsentFormOverlay::DeclineButtonRect(Canvas()));
  // The form goes down with the press itself; its replacement waits for the next delivery.
  EXPECT_FALSE(w.consent().Overlay().visible);
  w.consent().DeliverPending();
  w.Step();
  EXPECT_EQ(w.consent().LoadRequests(), 2);
  EXPECT_EQ(w.consent().Shows(), 2);
  EXPECT_NE(Script().consentForm(), first);
  EXPECT_TRUE(FormDrawn());

  // Consenting: the fresh form is loaded but no longer shown.
  Press(ConsentFormOverlay::AcceptButtonRect(Canvas()));
  // The status changes before the fresh form is delivered, which is why that form is then kept
  // from view.
  EXPECT_EQ(w.consent().GetConsentStatus(), ConsentStatus::Obtained);
  w.consent().DeliverPending();
  w.Step();
  EXPECT_EQ(w.consent().LoadRequests(), 3);
  EXPECT_EQ(w.consent().Shows(), 2);
  EXPECT_FALSE(FormDrawn());
}

struct ErrorCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*script)(services::FakeConsentFacility::Script&);
  // Totals expected once the step has ended; a show that fails still counts as a show.
  int loads, shows;
  const char* logged;
};

class ConsentError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ConsentError, IsLoggedAndEndsTheStep) {
  // Created before the world, so errors logged during its start are caught too.
  engine::LogCapture log;
  MenusWorld w;
  w.consent().script().statusAfterUpdate = ConsentStatus::Required;
  // Applied on top of the Required status, so without the one scripted error the form would be
  // loaded and shown.
  GetParam().script(w.consent().script());
  w.StartSplash();
  // One delivery is enough to bring up a form in the tests above; the further rounds would expose
  // a retry as extra loads, shows or log lines.
  for (int i = 0; i < 3; ++i) {
    w.consent().DeliverPending();
    w.Step();
  }
  EXPECT_EQ(w.consent().LoadRequests(), GetParam().loads);
  EXPECT_EQ(w.consent().Shows(), GetParam().shows);
  EXPECT_FALSE(w.consent().Overlay().visible);
  EXPECT_EQ(log.CountContaining(GetParam().logged, engine::LogLevel::Error), 1);
}

// Each row fails one stage later than the one before: no load after a failed update, a load but no
// show after a failed load, and one of each when showing fails.
INSTANTIATE_TEST_SUITE_P(Splash, ConsentError,
                         ::testing::Values(ErrorCase{"Update",
                                                     [](auto& s) {
                                                       s.updateError = FormError{1, "no network"};
                                                     },
                                                     0, 0, "information update failed"},
                                           ErrorCase{"Load",
                                                     [](auto& s) {
                                                       s.loadError = FormError{2, "no form"};
                                                     },
                                                     1, 0, "could not be loaded"},
                                           ErrorCase{"Show",
                                                     [](auto& s) {
                                                       s.showError = FormError{3, "cannot show"};
                                                     },
                                                     1, 1, "could not be shown"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentStep, TheShownFormTakesEveryPressOnlyItsButtonsAnswer) {
  w.consent().script().statusAfterUpdate = ConsentStatus::Required;
  w.StartSplash();
  w.consent().DeliverPending();
  w.Step();
  const engine::Rect accept = ConsentFormOverlay::AcceptButtonRect(Canvas());
  // Pressed on the button, released off it: no answer.
  w.PressScreen(ConsentFormOverlay::ScreenCenter(w.world(), accept));
  // A point near the window's corner, well away from the accept button, so press and release do
  // not fall on the same target.
  w.DragToScreen({5, 5});
  w.ReleaseScreen();
  EXPECT_TRUE(w.consent().Overlay().visible);
  // A tap on the form's text, or beside the form over the splash's own buttons: nothing.
  Press(ConsentFormOverlay::CardRect(Canvas()));
  w.TapObject(w.Button("SplashManager", "Privacy").gameObject());
  EXPECT_TRUE(w.consent().Overlay().visible);
  EXPECT_TRUE(w.app().OpenedUrls().empty()) << "the privacy button under the form was pressed";
  // Still Required, so none of the stray presses counted as an answer.
  EXPECT_EQ(w.consent().GetConsentStatus(), ConsentStatus::Required);
  // A full tap on the same button now answers, which shows that the ignored presses left the form
  // working.
  Press(accept);
  EXPECT_FALSE(w.consent().Overlay().visible);
  EXPECT_EQ(w.consent().GetConsentStatus(), ConsentStatus::Obtained);
}

}  // namespace
}  // namespace heelwell::game
