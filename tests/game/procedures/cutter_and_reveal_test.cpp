// The cutter, tap-to-reveal and delayed enabling, played through the pointer.
#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/util/log.hpp"
#include "game/procedures/cutter_mover.hpp"
#include "game/procedures/enable_object_after_delay.hpp"
#include "game/procedures/tap_to_open_object.hpp"
#include "game/procedures/trigger_script.hpp"
#include "game/state/settings_keys.hpp"
#include "support/audio_trace.hpp"
#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::game {
namespace {

using engine::GameObject;
using heelwell::testing::HeardClips;

// The fixture is itself the world, so tests call Step, PressScreen and the rest directly, and each
// test gets a new one.
class ProcedureWorld : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // The sounds manager is put into the world before any test scene, so that the clips the
  // procedures play can be counted in the mixer. The message with errors.front() is built only
  // when the check fails, so an empty list is never read.
  ProcedureWorld() {
    std::vector<engine::ContentError> errors;
    GameObject* sounds =
        world().content().LoadTemplate("templates/audio/game_sounds_manager.json", &errors);
    EXPECT_TRUE(errors.empty()) << errors.front().ToString();
    if (sounds) world().Instantiate(*sounds);
  }
  // Loads a tiny scene written in the test.
  std::vector<GameObject*> Scene(const std::string& json) {
    // Content errors become test failures, so a mistyped field in a test's JSON does not pass
    // silently. The instances come back in the order of the JSON, which is why roots[0] is the
    // first object listed.
    std::vector<engine::ContentError> errors;
    auto roots = world().content().LoadText("test.json", json, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return world().InstantiateAll(roots, nullptr);
  }
  int Heard(const std::string& clip) {
    int n = 0;
    for (const auto& c : HeardClips(mixer())) n += c == clip;
    return n;
  }
};

// ---- cutter ----

class CutterTest : public ProcedureWorld {
 protected:
  // The cutter moves down at 1 unit a second to y = -1; its event calls TaskComplete and counts.
  CutterMover* MakeCutter(float startY = 0) {
    // The ids are references within this one scene: 2 is switched on, 3 is destroyed, and 1 and 4
    // receive the event. Calling TaskComplete on the cutter itself is what the log line and the
    // completed flag are checked against.
    auto roots = Scene(R"({"objects":[
      {"id":1,"name":"Cutter","position":[0,)" +
                       std::to_string(startY) + R"(],"components":[
        {"type":"CutterMover","fields":{"targetPosition":[0,-1,0],
          "nextObjectToEnable":{"ref":2},"objectsToDestroyWhenDone":[{"ref":3}],
          "actionToPerformAfterDone":[{"target":{"ref":1},"component":"CutterMover","method":"TaskComplete"},
                                      {"target":{"ref":4},"component":"Probe","method":"Count"}]}}]},
      {"id":2,"name":"Next","active":false},
      {"id":3,"name":"Skin"},
      {"id":4,"name":"Counter","components":[{"type":"Probe"}]}]})");
    return roots[0]->GetComponent<CutterMover>();
  }
  int EventCount() {
    return world().FindByName("Counter")->GetComponent<heelwell::testing::Probe>()->counter;
  }
  // Rubs the finger for `frames` frames, moving a pixel each frame.
  void Rub(int frames) {
    // The x coordinate alternates between 101 and 100, starting with 101. After a press at x = 100
    // the pointer therefore differs from the previous frame in every frame, which is what the
    // cutter takes as movement.
    for (int i = 0; i < frames; ++i) DragToScreen({100.0f + static_cast<float>((i + 1) % 2), 300});
  }
};

TEST_F(CutterTest, AStillFingerDoesNotMoveItAndThePressFrameDoesNotMoveEither) {
  CutterMover* cutter = MakeCutter();
  PressScreen({100, 300});
  EXPECT_FLOAT_EQ(cutter->transform().localPosition().y, 0.0f)
      << "the press records the position first";
  // Half a second of holding, as long as the rubbing below, so the two results differ only by the
  // finger's movement.
  Step(30);  // held still
  EXPECT_FLOAT_EQ(cutter->transform().localPosition().y, 0.0f);
  Rub(30);
  EXPECT_NEAR(cutter->transform().localPosition().y, -0.5f, 1e-3f)
      << "30 moving frames at 1 unit/s";
}

// Tap mode: a still finger cuts while it holds, and each tap moves the cutter a quarter of a
// second's cut besides its own frame.
TEST_F(CutterTest, InTapModeAHoldAnywhereCutsAndEveryTapMovesItAStep) {
  // Set before the cutter is made, so that the mode holds from its first frame.
  store_.SetInt(keys::kTapMode, 1);
  CutterMover* cutter = MakeCutter();
  PressScreen({500, 900});  // nowhere near the cutter
  const float afterPress = cutter->transform().localPosition().y;
  // The press gives a quarter of a second's cut plus its own frame: 0.25 + 1/60, about 0.267
  // units.
  EXPECT_NEAR(afterPress, -(0.25f + 1.0f / 60), 1e-3f);
  // Fifteen frames are another 0.25 units, which brings the cutter to about -0.517.
  Step(15);  // held still
  EXPECT_NEAR(cutter->transform().localPosition().y, afterPress - 0.25f, 1e-3f);
  ReleaseScreen();
  // Each tap adds at least 0.267. The first leaves the cutter near -0.78, short of the goal, and
  // the second takes it past -1.
  TapScreen({500, 900});
  EXPECT_FALSE(cutter->isCompleted());
  TapScreen({500, 900});
  EXPECT_TRUE(cutter->isCompleted()) << "two taps after the hold reach the goal at y = -1";
  EXPECT_EQ(EventCount(), 1);
}

TEST_F(CutterTest, CutSoundOncePerPressAnywhereAndTheEventOnceAtTheGoal) {
  // The capture has to exist before the cutting ends, or the "Cutting Done" line would be missed.
  engine::LogCapture log;
  CutterMover* cutter = MakeCutter();
  for (int i = 0; i < 3; ++i) {
    PressScreen({500, 900});  // nowhere near the cutter
    // Holding for two more frames shows that the sound belongs to the press and does not repeat.
    // The finger stays still, so these presses do not advance the cutter.
    Step(2);
    ReleaseScreen();
  }
  EXPECT_EQ(Heard("cut"), 3);
  PressScreen({100, 300});
  // The goal is one unit away, or 60 frames; 70 frames leave ten in which a second event would be
  // counted.
  Rub(70);  // well past the goal
  EXPECT_TRUE(cutter->isCompleted());
  EXPECT_EQ(EventCount(), 1);
  EXPECT_EQ(log.Count("Cutting Done"), 1);
  EXPECT_TRUE(world().FindByName("Next")->activeSelf());
  EXPECT_EQ(world().FindByName("Skin"), nullptr);
  const float y = cutter->transform().localPosition().y;
  ReleaseScreen();
  PressScreen({100, 300});
  Rub(5);
  EXPECT_FLOAT_EQ(cutter->transform().localPosition().y, y)
      << "a finished cutter ignores the finger";
  // Three still presses and the one that finished the cut make four; the press after completion
  // adds none.
  EXPECT_EQ(Heard("cut"), 4) << "and plays no more sounds";
}

// The velocity is in world units along the cutter's own axes, whatever holds the cutter: a task
// object drawn at another size must not cut faster or slower.
TEST_F(CutterTest, MovesInWorldUnitsAlongItsOwnAxesWhateverHoldsIt) {
  struct Case {
    const char* name;
    float holderScale, holderAngle, cutterAngle;
    engine::Vec2 worldStep;  // after half a second of rubbing at (0, -1) a second
  };
  // Turning (0, -0.5) by a quarter gives (0.5, 0), whether the holder or the cutter is turned. If
  // the speed were applied in the holder's units, the doubled holder would give -1 instead of -0.5
  // and the halved one 0.25 instead of 0.5.
  const Case cases[] = {
      {"plain", 1, 0, 0, {0, -0.5f}},
      {"holder drawn twice as large", 2, 0, 0, {0, -0.5f}},
      {"cutter turned a quarter", 1, 0, 90, {0.5f, 0}},
      {"holder turned a quarter and drawn at half size", 0.5f, 90, 0, {0.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto roots = Scene(engine::Str(
        R"({"objects":[{"id":1,"name":"Holder","position":[1,2],"rotation":)", c.holderAngle,
        R"(,"scale":[)", c.holderScale, ",", c.holderScale, R"(,1],"children":[)",
        R"({"id":2,"name":"Cutter","rotation":)", c.cutterAngle,
        R"(,"components":[{"type":"CutterMover","fields":{"targetPosition":[0,-1,0]}}]}]}]})"));
    GameObject* cutter = roots[0]->FindChild("Cutter");
    // World positions are compared as a difference, because the holder stands at (1, 2) and local
    // positions would hide its scale and angle.
    const engine::Vec3 before = cutter->transform().position();
    PressScreen({100, 300});
    Rub(30);
    ReleaseScreen();
    const engine::Vec3 after = cutter->transform().position();
    EXPECT_NEAR(after.x - before.x, c.worldStep.x, 1e-3f);
    EXPECT_NEAR(after.y - before.y, c.worldStep.y, 1e-3f);
    // Removes the holder with its cutter, so that the next case's press does not also drive this
    // one.
    world().DestroyNow(roots[0]);
  }
}

// The cutter starts at -2, already beyond the goal at -1. The press alone does not finish it; the
// goal is noticed with the first movement, and the event still comes once.
TEST_F(CutterTest, StartingBelowTheGoalFinishesAtTheFirstMovement) {
  CutterMover* cutter = MakeCutter(-2);
  PressScreen({100, 300});
  EXPECT_FALSE(cutter->isCompleted());
  Rub(1);
  EXPECT_TRUE(cutter->isCompleted());
  EXPECT_EQ(EventCount(), 1);
}

// ---- tap to reveal ----

class RevealTest : public ProcedureWorld {
 protected:
  // A closed object at the origin (a box the finger can press), its hint, what it reveals, a tray,
  // something to destroy, and a magnifier whose detector looks for the tag "Closed".
  void Make(const char* openWith, bool trayOverride, bool withTray = true) {
    // A null reference stands for a task without a tray.
    std::string tray = withTray ? R"({"ref":4})" : "null";
    // The lens, radius 0.3, begins three units from the closed box, which reaches 0.5 to each
    // side, so nothing touches until a test moves the magnifier. The lens, the tray and the
    // revealed object all start inactive, so finding one active means that the script switched it
    // on.
    Scene(std::string(R"({"objects":[
      {"id":1,"name":"Closed","tag":"Closed","components":[
        {"type":"BoxCollider2D","fields":{"size":[1,1]}},
        {"type":"SoundScript","fields":{"selectClip":"footOpen"}},
        {"type":"TapToOpenObject","fields":{"openWith":")") +
          openWith + R"(","triggerScript":{"ref":6},
          "enableObject":{"ref":2},"tray":)" +
          tray + R"(,"trayOverrideActiveState":)" + (trayOverride ? "true" : "false") +
          R"(,"objectsToDestoyWhenDone":[{"ref":5}],"tutorial":{"ref":3}}}]},
      {"id":2,"name":"Revealed","active":false},
      {"id":3,"name":"Hint"},
      {"id":4,"name":"Tray","active":false},
      {"id":5,"name":"Wrapping"},
      {"id":7,"name":"Magnifier","position":[3,0],"children":[
        {"id":6,"name":"Lens","active":false,"components":[
          {"type":"CircleCollider2D","fields":{"radius":0.3,"isTrigger":true}},
          {"type":"TriggerScript","fields":{"triggerTag":"Closed"}}]}]}]})");
    // One frame lets the script set up its tray and detector before the test looks at them.
    Step();
  }
  // False for a hidden object and for a destroyed one alike. Tests that care about destruction
  // look for a null FindByName instead.
  bool Active(const char* name) {
    GameObject* go = world().FindByName(name);
    return go && go->activeInHierarchy();
  }
};

TEST_F(RevealTest, TapOpensDestroysAndPlaysItsSound) {
  Make("tap", false);
  EXPECT_FALSE(Active("Tray"));
  Tap(0, 0);
  EXPECT_FALSE(Active("Closed"));
  EXPECT_FALSE(Active("Hint"));
  EXPECT_TRUE(Active("Revealed"));
  // Null means destroyed, not just hidden like the closed object and the hint.
  EXPECT_EQ(world().FindByName("Wrapping"), nullptr);
  EXPECT_GE(Heard("footOpen"), 1);
}

TEST_F(RevealTest, TapModeWorksWithoutATrayAndTheOverrideShowsIt) {
  // The tray reference is null here, and opening must still get as far as showing the revealed
  // object.
  Make("tap", false, false);
  Tap(0, 0);
  EXPECT_TRUE(Active("Revealed"));
  world().DestroyNow(world().FindByName("Revealed"));
}

TEST_F(RevealTest, TrayOverrideInTapModeEndsVisible) {
  Make("tap", true);
  // The tray is inactive in the scene and nothing has been tapped, so the override alone has shown
  // it.
  EXPECT_TRUE(Active("Tray"));
}

TEST_F(RevealTest, MagnifierIgnoresTapsAndOpensByContactKeepingItsObjectsQuietly) {
  Make("magnifier", false);
  EXPECT_TRUE(Active("Tray")) << "the magnifier's tray is shown from the start";
  EXPECT_TRUE(Active("Lens")) << "the detector is switched on every frame";
  Tap(0, 0);
  EXPECT_TRUE(Active("Closed")) << "a tap does nothing in magnifier mode";
  // Taken after the tap, so that the comparison below covers just the opening by contact. Counting
  // all clips also catches a sound other than "footOpen".
  const size_t heardBefore = HeardClips(mixer()).size();
  // Moving the parent carries the lens over the closed box at the origin; the steps that follow
  // let the physics report the contact.
  world().FindByName("Magnifier")->transform().SetLocalPosition({0, 0, 0});
  Step(2);
  EXPECT_FALSE(Active("Closed"));
  EXPECT_TRUE(Active("Revealed"));
  EXPECT_FALSE(Active("Tray"));
  EXPECT_NE(world().FindByName("Wrapping"), nullptr) << "magnifier opening destroys nothing";
  EXPECT_EQ(HeardClips(mixer()).size(), heardBefore) << "and plays no sound";
}

// ---- delayed enabling ----

TEST_F(ProcedureWorld, DelayedEnablingCountsFromTheFirstActivation) {
  // "Idle" has a delay but neither object set, to show that its timer can run out harmlessly.
  auto roots = Scene(R"({"objects":[
    {"id":1,"name":"Timer","active":false,"components":[
      {"type":"EnableObjectAfterDelay","fields":{"objectToEnable":{"ref":2},"objectToDestroy":{"ref":3},"delay":2}}]},
    {"id":2,"name":"Shine","active":false},
    {"id":3,"name":"Wet"},
    {"id":4,"name":"Idle","components":[{"type":"EnableObjectAfterDelay","fields":{"delay":0.5}}]}]})");
  // Longer than the two-second delay, so a timer that counted from loading would already have
  // fired.
  StepSeconds(5);
  EXPECT_FALSE(world().FindByName("Shine")->activeSelf()) << "an inactive timer has not started";
  roots[0]->SetActive(true);
  // 1.9 and then 2.1 seconds after activation lie on either side of the delay, with room for frame
  // rounding.
  StepSeconds(1.9f);
  EXPECT_FALSE(world().FindByName("Shine")->activeSelf());
  StepSeconds(0.2f);
  EXPECT_TRUE(world().FindByName("Shine")->activeSelf());
  EXPECT_EQ(world().FindByName("Wet"), nullptr);
  EXPECT_NE(world().FindByName("Idle"), nullptr) << "with nothing set, nothing happens";
}

}  // namespace
}  // namespace heelwell::game
