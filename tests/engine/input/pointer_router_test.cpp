/*
 * Drives the pointer by presses, drags and releases at world positions and checks which objects
 * hear of them. Scenes are made of pressable objects whose recorders all append to one shared
 * journal; taking the journal also empties it, so each check covers just the events since the
 * previous one. Comparing whole journals also proves that no other object was told. An interface
 * handler can be registered with the world to claim a press before the scene sees it. The last two
 * tests check the mapping between window pixels and world points on which picking rests.
 */
#include "engine/input/pointer_router.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/input/pointer_space.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

using Journal = std::vector<std::string>;

// Writes "<object>.down" and "<object>.up".
class PressRecorder : public Component {
 public:
  static Journal& Log() {
    static Journal log;
    return log;
  }
  void OnMouseDown() override { Log().push_back(gameObject().name() + ".down"); }
  void OnMouseUp() override { Log().push_back(gameObject().name() + ".up"); }
};

// An interface that takes presses inside a band of window rows.
class BandInterface : public UiPointerHandler {
 public:
  // Rows count downwards from the top of the window, top included and bottom excluded.
  float top = 0, bottom = 100;
  Journal calls;
  bool PointerDown(World&, Vec2 pixel) override {
    const bool taken = pixel.y >= top && pixel.y < bottom;
    calls.push_back(taken ? "down:taken" : "down:passed");
    return taken;
  }
  void PointerUp(World&, Vec2) override { calls.push_back("up"); }
};

class PointerRouterTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  // The journal is static and outlives each test's world, so entries left by an earlier test must
  // go first.
  PointerRouterTest() { PressRecorder::Log().clear(); }

  GameObject* Pressable(const std::string& name, Vec3 at, GameObject* parent = nullptr) {
    GameObject* go = world().CreateGameObject(name, parent);
    go->transform().SetLocalPosition(at);
    go->AddComponent<BoxCollider2D>()->SetSize({1, 1});
    go->AddComponent<PressRecorder>();
    return go;
  }
  Journal TakeLog() {
    Journal out;
    out.swap(PressRecorder::Log());
    return out;
  }
};

TEST_F(PointerRouterTest, PressGoesToTheTopmostColliderBySortingOrderThenDepth) {
  struct Case {
    const char* name;
    int orderA, orderB;  // sprite sorting order on the object (INT32_MIN: no sprite)
    float zA, zB;
    bool spriteOnParentOfB;
    const char* expected;
  };
  // In the no-sprite case A counts as order 0 and beats B's -1, although B is nearer at z -3:
  // depth decides only between equal orders.
  const Case cases[] = {
      {"higher order wins", 3, 1, 0, 0, false, "A"},
      {"higher order wins over nearer depth", 0, 2, -5, 0, false, "B"},
      {"same order: nearer (smaller z) wins", 1, 1, 0.5f, -0.5f, false, "B"},
      {"no sprite counts as order 0", INT32_MIN, -1, 0, -3, false, "A"},
      {"the nearest ancestor's sprite counts", 0, 4, 0, 0, true, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* holder = world().CreateGameObject("Holder");
    GameObject* a = Pressable("A", {0, 0, c.zA}, holder);
    GameObject* bParent = world().CreateGameObject("BParent", holder);
    // B spans x -0.3 to 0.7 and A spans -0.5 to 0.5, so the tap at 0.1 lies inside both.
    GameObject* b = Pressable("B", {0.2f, 0, c.zB}, bParent);
    if (c.orderA != INT32_MIN) a->AddComponent<SpriteRenderer>()->sortingOrder = c.orderA;
    (c.spriteOnParentOfB ? bParent : b)->AddComponent<SpriteRenderer>()->sortingOrder = c.orderB;
    Tap(0.1f, 0);
    EXPECT_EQ(TakeLog(),
              (Journal{std::string(c.expected) + ".down", std::string(c.expected) + ".up"}));
    // Takes A and B along with their holder; left alive, they would lie under the next case's tap.
    world().DestroyNow(holder);
  }
}

TEST_F(PointerRouterTest, OnlyAPressThatWentDownInThisFramePresses) {
  Pressable("Tool", {0, 0, 0});
  // The tool reaches only 0.5 from the origin, so this press misses it, and dragging onto it later
  // must not count as pressing it.
  Press(2, 3);  // down beside the tool
  DragTo(0, 0);
  DragTo(0.1f, 0);
  Release();
  EXPECT_EQ(TakeLog(), Journal{});
  Press(0, 0);
  Step(3);  // held still: no second press
  EXPECT_EQ(TakeLog(), Journal{"Tool.down"});
}

TEST_F(PointerRouterTest, ReleaseGoesToThePressedObjectWhereverThePointerIs) {
  GameObject* tool = Pressable("Tool", {0, 0, 0});
  Pressable("Other", {2, 2, 0});
  Press(0, 0);
  DragTo(2, 2);
  Release();
  EXPECT_EQ(TakeLog(), (Journal{"Tool.down", "Tool.up"}));

  Press(0, 0);
  tool->SetActive(false);  // put away while held: still hears of the release
  Release();
  EXPECT_EQ(TakeLog(), (Journal{"Tool.down", "Tool.up"}));

  tool->SetActive(true);
  Press(0, 0);
  world().Destroy(tool);
  Release();
  EXPECT_EQ(TakeLog(), Journal{"Tool.down"}) << "a destroyed object hears nothing";
}

TEST_F(PointerRouterTest, DisabledCollidersAndComponentsArePassedOver) {
  GameObject* top = Pressable("Top", {0, 0, 0});
  top->AddComponent<SpriteRenderer>()->sortingOrder = 5;
  Pressable("Below", {0, 0, 0});
  top->GetComponent<BoxCollider2D>()->SetEnabled(false);
  Tap(0, 0);
  EXPECT_EQ(TakeLog(), (Journal{"Below.down", "Below.up"}));

  top->GetComponent<BoxCollider2D>()->SetEnabled(true);
  // Both recorders would write the same name, so a call to the disabled one would show up as a
  // doubled entry.
  auto* second = top->AddComponent<PressRecorder>();
  second->SetEnabled(false);
  Tap(0, 0);
  EXPECT_EQ(TakeLog(), (Journal{"Top.down", "Top.up"})) << "one enabled recorder, one disabled";
}

TEST_F(PointerRouterTest, TheInterfaceIsAskedFirstAndKeepsThePressItTakes) {
  BandInterface ui;
  world().SetService<UiPointerHandler>(&ui);
  // At 96 pixels per unit the band's 100 rows reach down to about y 3.96; the tap at 4.6 falls on
  // row 38.4, inside both the band and the tool.
  Pressable("Tool", {0, 4.5f, 0});  // under the interface band at the top of the window
  Pressable("Low", {0, -2, 0});
  Tap(0, 4.6f);
  EXPECT_EQ(ui.calls, (Journal{"down:taken", "up"}));
  EXPECT_EQ(TakeLog(), Journal{});

  ui.calls.clear();
  Tap(0, -2);
  // Having passed on the press, the interface is not told of the release either.
  EXPECT_EQ(ui.calls, Journal{"down:passed"});
  EXPECT_EQ(TakeLog(), (Journal{"Low.down", "Low.up"}));
  // The handler is a local of this test while the world belongs to the fixture and lives longer,
  // so the pointer must not stay registered.
  world().SetService<UiPointerHandler>(nullptr);
}

TEST_F(PointerRouterTest, WithoutACameraTheViewIsTenUnitsTallAroundTheOrigin) {
  ASSERT_EQ(Camera::Main(world()), nullptr);
  struct Case {
    int width, height;
    Vec2 pixel, expected;
  };
  // All these windows show 96 pixels per unit: 960 rows over 10 units, so 270 pixels from the
  // centre are 2.8125 units. In the 1920-row window the view keeps that scale, and row 480 is 480
  // pixels above the centre, hence y 5.
  const Case cases[] = {
      {540, 960, {270, 480}, {0, 0}},
      {540, 960, {0, 0}, {-2.8125f, 5}},
      {540, 960, {540, 960}, {2.8125f, -5}},
      {1080, 960, {540, 0}, {0, 5}},  // wider window: bars at the sides, same height
      {1080, 960, {270, 480}, {-2.8125f, 0}},
      {540, 1920, {270, 480}, {0, 5}},  // taller window: bars above and below
  };
  for (const Case& c : cases) {
    world().SetScreenSize(c.width, c.height);
    const Vec2 w = ScreenToWorldPoint(world(), c.pixel);
    EXPECT_NEAR(w.x, c.expected.x, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(w.y, c.expected.y, 1e-4f) << c.width << "x" << c.height;
    const Vec2 back = WorldToScreenPoint(world(), w);
    EXPECT_NEAR(back.x, c.pixel.x, 1e-3f);
    EXPECT_NEAR(back.y, c.pixel.y, 1e-3f);
  }
}

TEST_F(PointerRouterTest, TheMainCameraMapsThePointerWhenThereIsOne) {
  GameObject* cam = world().CreateGameObject("Main Camera");
  cam->transform().SetLocalPosition({10, 20, -10});
  // The size is half the view's height: 5 units are visible, so the top row lies at 20 + 2.5 =
  // 22.5.
  cam->AddComponent<Camera>()->orthographicSize = 2.5f;  // zoomed in twice
  Pressable("Far", {10.5f, 21, 0});
  Tap(10.5f, 21);
  EXPECT_EQ(TakeLog(), (Journal{"Far.down", "Far.up"}));
  const Vec2 centre = ScreenToWorldPoint(world(), {270, 480});
  EXPECT_NEAR(centre.x, 10, 1e-4f);
  EXPECT_NEAR(centre.y, 20, 1e-4f);
  EXPECT_NEAR(ScreenToWorldPoint(world(), {270, 0}).y, 22.5f, 1e-4f);
}

}  // namespace
}  // namespace heelwell::engine
