/*
 * Checks how a UiRect turns anchors, pivot, position and size into a rectangle in canvas pixels. A
 * table covers single elements against the canvas, then a nested pair shows how the parent's place
 * and scale carry over. The last test follows a rectangle from a canvas of another reference size
 * into the render list.
 */
#include "engine/ui/ui_rect.hpp"

#include <gtest/gtest.h>

#include "engine/ui/widgets.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class UiRectTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  UiRectTest() {
    canvas_ = world().CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  // Takes the layout values in the order in which the table lists them. The element belongs to the
  // world, so the returned pointer is only borrowed.
  UiRect* Add(GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
              Vec2 sizeDelta) {
    GameObject* go = world().CreateGameObject("Element", parent);
    auto* r = go->AddComponent<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = sizeDelta;
    return r;
  }
  GameObject* canvas_;
};

// Compares with a small tolerance, as the rectangles come out of float arithmetic.
void ExpectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3);
  EXPECT_NEAR(got.y, want.y, 1e-3);
  EXPECT_NEAR(got.width, want.width, 1e-3);
  EXPECT_NEAR(got.height, want.height, 1e-3);
}

struct Layout {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  Rect expected;  // canvas pixels of 1080x1920, origin top-left, y down
};

// The size is the span between the anchors plus sizeDelta: the margin case gives 1080 - 40 by 1920
// - 40. For "+y moves up" the pivot lands at {540 + 10, 960 - 300}, and half the size back from
// there is {450, 610}.
const Layout kLayouts[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
    {"+y moves up",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 300},
     {200, 100},
     {450, 610, 200, 100}},
    {"top band stretched", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 240}, {0, 0, 1080, 240}},
    {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50}, {20, 1840, 100, 50}},
    {"full with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1040, 1880}},
    {"top-right pivot", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {970, 10, 100, 100}},
};

TEST_F(UiRectTest, LaysOutAgainstTheCanvas) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.what);
    UiRect* r = Add(canvas_, l.anchorMin, l.anchorMax, l.pivot, l.position, l.sizeDelta);
    ExpectRect(r->CanvasRect(), l.expected);
  }
}

TEST_F(UiRectTest, ChildrenFollowTheirParentAndItsScale) {
  // A 400x200 panel centred, and a button in its bottom-right corner.
  UiRect* panel = Add(canvas_, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  // The panel's bottom-right corner is {740, 1060}. The offset moves the pivot to {730, 1050}, and
  // the button extends 100 left and 50 up from it.
  UiRect* button = Add(&panel->gameObject(), {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50});
  ExpectRect(panel->CanvasRect(), {340, 860, 400, 200});
  ExpectRect(button->CanvasRect(), {630, 1000, 100, 50});
  // Scaling the panel by 2 around its pivot (its centre) carries the button along.
  panel->transform().SetLocalScale({2, 2, 1});
  ExpectRect(panel->CanvasRect(), {140, 760, 800, 400});
  // The offset of 10 doubles with the size: the pivot sits at {940 - 20, 1160 - 20}, and 200x100
  // back from there is {720, 1040}.
  ExpectRect(button->CanvasRect(), {720, 1040, 200, 100});
  // A pulse on the button alone scales around its own pivot (bottom-right).
  panel->transform().SetLocalScale({1, 1, 1});
  button->transform().SetLocalScale({1.5f, 1.5f, 1});
  // The pivot stays at {730, 1050} while the size grows to 150x75.
  ExpectRect(button->CanvasRect(), {580, 975, 150, 75});
}

TEST_F(UiRectTest, ACanvasOfAnotherReferenceSizeIsScaledToFit) {
  canvas_->GetComponent<Canvas>()->referenceResolution = {540, 960};
  // CanvasRect stays in the canvas's own 540x960 pixels; the factor 1080 / 540 = 2 shows only in
  // the render list.
  UiRect* r = Add(canvas_, {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50});
  ExpectRect(r->CanvasRect(), {10, 20, 100, 50});  // in its own pixels
  Step();
  auto* image = r->gameObject().AddComponent<Image>();
  Step();
  // Calling back() on an empty list is undefined, so the test must stop here if nothing was drawn.
  ASSERT_FALSE(renderList().items.empty());
  const RenderItem& item = renderList().items.back();
  EXPECT_EQ(item.source, &image->gameObject());
  // Doubled, the rectangle is {20, 40, 200, 100}, whose centre is {20 + 100, 40 + 50}.
  EXPECT_EQ(item.center, (Vec2{120, 90})) << "the list's 1080x1920 pixels";
  EXPECT_EQ(item.size, (Vec2{200, 100}));
}

}  // namespace
}  // namespace heelwell::engine
