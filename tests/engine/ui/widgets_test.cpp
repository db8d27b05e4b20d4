/*
 * Runs the slider, shine, image and button components in a world stepped frame by frame and checks
 * what they leave behind. A test builds elements under the shared canvas, sets the components'
 * public fields, calls Step, and then reads either the fields the components wrote or the render
 * items that ItemsOf picks out for one object. Field changes show in the render list after the
 * next Step, so the order is set, step, read.
 */
#include "engine/ui/widgets.hpp"

#include <gtest/gtest.h>

#include "engine/ui/ui_rect.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class WidgetsTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  WidgetsTest() {
    canvas_ = world().CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  GameObject* Element(const std::string& name, GameObject* parent, Vec2 size) {
    GameObject* go = world().CreateGameObject(name, parent ? parent : canvas_);
    // Only the size is set. The tests count on the default anchors and pivot centring the element,
    // which puts a 400 px wide one at 340..740 on the canvas.
    go->AddComponent<UiRect>()->sizeDelta = size;
    return go;
  }
  // Keeps the list's drawing order, so an object's image comes before the shine over it. The
  // pointers lead into the world's render list: use them before the next Step.
  std::vector<const RenderItem*> ItemsOf(const GameObject* go) const {
    std::vector<const RenderItem*> out;
    for (const RenderItem& item : renderList().items)
      if (item.source == go) out.push_back(&item);
    return out;
  }
  GameObject* canvas_;
};

TEST_F(WidgetsTest, SliderFillFollowsTheValue) {
  GameObject* bar = Element("Progress", nullptr, {400, 40});
  auto* slider = bar->AddComponent<Slider>();
  GameObject* fill = Element("Fill", bar, {0, 0});
  auto* fillRect = fill->GetComponent<UiRect>();
  fillRect->anchorMin = {0, 0};
  fillRect->anchorMax = {1, 1};
  fill->AddComponent<Image>();
  slider->fillRect = fill;
  slider->minValue = 10;
  slider->maxValue = 20;

  struct Case {
    float value, normalized;
  };
  // With a range of 10..20, 15 gives (15 - 10) / 10 = 0.5. The values 30 and 0 lie outside the
  // range and are clamped to 1 and 0. The slider shows its value by moving the right anchor of the
  // fill.
  for (const Case c : {Case{15, 0.5f}, Case{10, 0}, Case{20, 1}, Case{30, 1}, Case{0, 0}}) {
    slider->value = c.value;
    Step();
    EXPECT_FLOAT_EQ(slider->normalizedValue(), c.normalized) << c.value;
    EXPECT_FLOAT_EQ(fillRect->anchorMax.x, c.normalized) << c.value;
  }
  slider->value = 15;
  Step();
  // The bar is centred (340..740); half of it is filled from the left.
  const Rect r = fillRect->CanvasRect();
  EXPECT_FLOAT_EQ(r.x, 340);
  EXPECT_FLOAT_EQ(r.width, 200);
  // No Step follows, so the getter has to work from the current fields. With both limits at 10 the
  // divisor would be zero.
  slider->maxValue = slider->minValue;
  EXPECT_EQ(slider->normalizedValue(), 0)
      << "an empty range shows nothing rather than dividing by zero";
}

TEST_F(WidgetsTest, ShineSweepsInRealTimeWhileEnabledAndDrawsOverItsGraphic) {
  GameObject* button = Element("Level4", nullptr, {400, 200});  // 340..740 x 860..1060
  button->AddComponent<Image>();
  auto* shine = button->AddComponent<ShineEffect>();
  shine->period = 1;
  shine->width = 0.25f;
  world().time().timeScale = 0;  // a stopped game clock does not stop the highlight

  Step();  // its Start frame
  std::vector<float> centres;
  for (int frame = 0; frame < 60; ++frame) {
    Step();
    const auto items = ItemsOf(button);
    ASSERT_GE(items.size(), 1u);
    EXPECT_EQ(items.front()->kind, RenderItem::Kind::Rect) << "the image comes first";
    // A frame may have no stripe, so its checks run only when there is one. The count after the
    // loop makes sure that enough frames had it.
    if (items.size() == 2) {
      const RenderItem& stripe = *items[1];
      EXPECT_GE(stripe.center.x - stripe.size.x / 2, 340 - 1e-3)
          << "never past the graphic's edges";
      EXPECT_LE(stripe.center.x + stripe.size.x / 2, 740 + 1e-3);
      // The width is a fraction of the graphic: 0.25 of 400 px is 100 px. Near an edge the stripe
      // may be narrower, hence an upper limit and not an exact size.
      EXPECT_LE(stripe.size.x, 100 + 1e-3);
      EXPECT_FLOAT_EQ(stripe.size.y, 200);
      EXPECT_LT(stripe.color.a, 1) << "translucent";
      centres.push_back(stripe.center.x);
    }
  }
  ASSERT_GT(centres.size(), 30u);
  // Left to right, then it starts again from the left once a period has passed.
  size_t wraps = 0;
  // The centre moves back only when a new sweep begins, so one backward move means one completed
  // period.
  for (size_t i = 1; i < centres.size(); ++i)
    if (centres[i] < centres[i - 1]) ++wraps;
  EXPECT_EQ(wraps, 1u);
  EXPECT_LT(shine->phase(), 1);

  shine->SetEnabled(false);
  Step();
  EXPECT_EQ(ItemsOf(button).size(), 1u) << "no shine while disabled";
  shine->SetEnabled(true);
  // Read without a Step: enabling itself resets the phase.
  EXPECT_EQ(shine->phase(), 0) << "a new sweep starts from the left";
}

TEST_F(WidgetsTest, AShinePictureTravelsInsideItsButtonFadingInAndOut) {
  const Sprite* stripe =
      world().assets().Add(std::make_unique<Sprite>("stripe", "stripe.svg", Vec2{160, 420}));
  GameObject* button = Element("Level4", nullptr, {400, 200});  // 340..740
  button->AddComponent<Image>();
  auto* shine = button->AddComponent<ShineEffect>();
  shine->sprite = stripe;
  shine->period = 1;
  Step();
  float brightest = 0, firstAlpha = -1, lastAlpha = -1, lastX = 0;
  // One frame fewer than in the test above, to stay within a single sweep. A restart from the left
  // would break the strictly growing x below.
  for (int frame = 0; frame < 59; ++frame) {
    Step();
    const auto items = ItemsOf(button);
    if (items.size() < 2) continue;
    const RenderItem& s = *items[1];
    EXPECT_EQ(s.sprite, stripe);
    EXPECT_FLOAT_EQ(s.size.y, 200);
    // The height is fitted to the button and the width follows from the 160x420 picture: 200 * 160
    // / 420 is about 76.2 px.
    EXPECT_NEAR(s.size.x, 200 * 160.0f / 420, 1e-3) << "the picture keeps its shape";
    EXPECT_GE(s.center.x - s.size.x / 2, 340 - 1e-3);
    EXPECT_LE(s.center.x + s.size.x / 2, 740 + 1e-3);
    EXPECT_GT(s.center.x, lastX) << "left to right";
    lastX = s.center.x;
    // The -1 marks that no stripe has been seen yet, so this keeps the alpha of the first visible
    // one. Both ends of the sweep must be faint, while the peak reaches the full alpha of
    // shineColor.
    if (firstAlpha < 0) firstAlpha = s.color.a;
    lastAlpha = s.color.a;
    brightest = std::max(brightest, s.color.a);
  }
  EXPECT_NEAR(brightest, shine->shineColor.a, 0.01);
  EXPECT_LT(firstAlpha, 0.1f);
  EXPECT_LT(lastAlpha, 0.1f);
}

TEST_F(WidgetsTest, ATransparentImageHidesItsShine) {
  GameObject* button = Element("Level4", nullptr, {400, 200});
  button->AddComponent<Image>()->color.a = 0;
  button->AddComponent<ShineEffect>();
  // Thirty frames give the shine time to appear, so an empty list is not just the result of
  // looking too early.
  Step(30);
  EXPECT_TRUE(ItemsOf(button).empty());
}

TEST_F(WidgetsTest, ButtonTintsItsTargetWithoutLosingTheAuthoredColour) {
  GameObject* go = Element("Play", nullptr, {400, 200});
  auto* image = go->AddComponent<Image>();
  image->color = {1, 0.5f, 0.5f, 1};
  GameObject* iconObject = Element("Icon", go, {50, 50});
  auto* icon = iconObject->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  // The target sits on a child object, which shows that the button follows this field and not the
  // image beside it.
  button->targetGraphic = icon;
  button->interactable = false;
  Step();
  EXPECT_EQ(image->tint, (Color{1, 1, 1, 1})) << "only the target is tinted";
  EXPECT_EQ(icon->tint, button->disabledColor);
  EXPECT_EQ(image->color, (Color{1, 0.5f, 0.5f, 1}));
  // The tint is applied to the drawn item. The authored colour stays in its own field, so enabling
  // the button again has something to return to.
  EXPECT_FLOAT_EQ(ItemsOf(iconObject).front()->color.a, button->disabledColor.a);
}

}  // namespace
}  // namespace heelwell::engine
