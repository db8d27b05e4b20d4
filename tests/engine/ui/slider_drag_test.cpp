// An interactable slider worked with the pointer through the interface, as a player works it: a
// tap sets the value where it lands, a held finger drags it along the track (and past its ends),
// and a display-only slider ignores the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/widgets.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

// A 540x960 window shows the 1080x1920 canvas at half size: canvas pixel = 2 x window pixel.
// The track runs over canvas x 240..840 (window 120..420) at canvas y 900..960.
constexpr Rect kTrack{240, 900, 600, 60};

class SliderDragTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  SliderDragTest() {
    world().CreateGameObject("Main Camera")->AddComponent<Camera>();
    canvas_ = world().CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
    track_ = Element("Track", canvas_, kTrack);
    track_->AddComponent<Image>();
    slider_ = track_->AddComponent<Slider>();
    slider_->interactable = true;
    slider_->onValueChanged.AddListener([this] { ++changes_; });
    // The knob stands out above and below the track and takes presses there too.
    knob_ = world().CreateGameObject("Knob", track_);
    auto* knobRect = knob_->AddComponent<UiRect>();
    knobRect->sizeDelta = {100, 100};
    knob_->AddComponent<Image>();
    slider_->handleRect = knob_;
    Step();
  }
  GameObject* Element(const std::string& name, GameObject* parent, Rect r) {
    GameObject* go = world().CreateGameObject(name, parent);
    auto* rect = go->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = {0, 1};
    rect->pivot = {0, 1};
    rect->anchoredPosition = {r.x, -r.y};
    rect->sizeDelta = {r.width, r.height};
    return go;
  }
  // The window pixel at `fraction` of the track's length, `dy` window pixels below its middle.
  static Vec2 Along(float fraction, float dy = 0) {
    return {(kTrack.x + fraction * kTrack.width) / 2, (kTrack.y + kTrack.height / 2) / 2 + dy};
  }

  GameObject* canvas_;
  GameObject* track_;
  GameObject* knob_;
  Slider* slider_;
  int changes_ = 0;
};

TEST_F(SliderDragTest, AHeldFingerDragsTheValueAlongTheTrackAndPastItsEnds) {
  slider_->value = 1;
  struct Move {
    const char* what;
    Vec2 finger;
    float value;
  };
  const Move moves[] = {
      {"pressed at the middle: the value jumps there", Along(0.5f), 0.5f},
      {"dragged to three quarters", Along(0.75f), 0.75f},
      {"dragged past the left end", {5, Along(0).y}, 0.0f},
      {"dragged past the right end", {535, Along(0).y}, 1.0f},
      {"far below the track, still held: it follows along", Along(0.3f, 300), 0.3f},
  };
  for (size_t i = 0; i < std::size(moves); ++i) {
    SCOPED_TRACE(moves[i].what);
    if (i == 0)
      PressScreen(moves[i].finger);
    else
      DragToScreen(moves[i].finger);
    EXPECT_NEAR(slider_->value, moves[i].value, 0.01f);
  }
  EXPECT_EQ(changes_, 5) << "one report for each change";
  SetPointerScreen(Along(0.6f), true);
  ReleaseScreen();
  EXPECT_NEAR(slider_->value, 0.6f, 0.01f) << "the value where the finger was lifted";
  const int before = changes_;
  SetPointerScreen(Along(0.9f), false);
  Step(3);
  EXPECT_NEAR(slider_->value, 0.6f, 0.01f) << "a lifted finger moves nothing";
  EXPECT_EQ(changes_, before);
  const Rect knob = knob_->GetComponent<UiRect>()->CanvasRect();
  EXPECT_NEAR(knob.x + knob.width / 2, kTrack.x + 0.6f * kTrack.width, 1) << "the knob sits there";
}

TEST_F(SliderDragTest, ATapSetsTheValueAndATapWithoutChangeReportsNothing) {
  slider_->minValue = 10;
  slider_->maxValue = 20;
  slider_->value = 20;
  TapScreen(Along(0.25f));
  EXPECT_NEAR(slider_->value, 12.5f, 0.05f) << "the range is mapped along the track";
  EXPECT_EQ(changes_, 1);
  TapScreen(Along(0.25f));
  EXPECT_EQ(changes_, 1) << "the same value again is no change";
  // Above the track, on the part of the knob that stands out.
  TapScreen(Along(0.25f, -22));
  EXPECT_NEAR(slider_->value, 12.5f, 0.05f);
  TapScreen(Along(0.9f, -22));
  EXPECT_NEAR(slider_->value, 12.5f, 0.05f) << "beside the knob, above the track, is no press";
}

TEST_F(SliderDragTest, ADisplayOnlySliderAndOneClosedUnderTheFingerIgnoreThePointer) {
  slider_->value = 1;
  slider_->interactable = false;
  PressScreen(Along(0.2f));
  DragToScreen(Along(0.4f));
  ReleaseScreen();
  EXPECT_EQ(slider_->value, 1) << "display only";
  EXPECT_EQ(changes_, 0);

  slider_->interactable = true;
  PressScreen(Along(0.2f));
  ASSERT_NEAR(slider_->value, 0.2f, 0.01f);
  track_->SetActive(false);
  DragToScreen(Along(0.7f));
  track_->SetActive(true);
  DragToScreen(Along(0.8f));
  ReleaseScreen();
  EXPECT_NEAR(slider_->value, 0.2f, 0.01f) << "the drag ended when the slider went away";
}

TEST(SliderValueTest, SetValueKeepsToTheRangeAndReportsOnlyChanges) {
  Slider slider;
  slider.minValue = 0;
  slider.maxValue = 1;
  slider.value = 0.5f;
  int changes = 0;
  slider.onValueChanged.AddListener([&changes] { ++changes; });
  struct Case {
    float set, value;
    int changes;
  };
  const Case cases[] = {{0.5f, 0.5f, 0}, {2, 1, 1},   {1, 1, 1},
                        {-3, 0, 2},      {NAN, 0, 2}, {0.3f, 0.3f, 3}};
  for (const Case& c : cases) {
    slider.SetValue(c.set);
    EXPECT_FLOAT_EQ(slider.value, c.value) << c.set;
    EXPECT_EQ(changes, c.changes) << c.set;
  }
}

}  // namespace
}  // namespace heelwell::engine
