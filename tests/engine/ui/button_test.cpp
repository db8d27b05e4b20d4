/*
 * Drives buttons with presses and releases and checks which of them click, refuse, change tint or
 * block what lies below. The fixture builds a camera and a canvas; tests place elements on it by
 * canvas rectangle and aim at them in window pixels. Most tests call PointerDown and PointerUp on
 * the interface service directly, where the result of PointerDown tells whether the interface took
 * the press, while one goes through TapScreen and so through the pointer router. Listeners write
 * to counters that are locals of the tests.
 */
#include <gtest/gtest.h>

#include "engine/content/content_library.hpp"
#include "engine/input/ui_raycaster.hpp"
#include "engine/physics2d/collider2d.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "support/probe.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

// A 540x960 window shows the 1080x1920 canvas at half size: canvas pixel = 2 x window pixel.
class ButtonTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  ButtonTest() {
    GameObject* cam = world().CreateGameObject("Main Camera");
    cam->AddComponent<Camera>();
    canvas_ = world().CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
    ui_ = world().GetService<UiPointerHandler>();
  }
  // An element given by its rectangle in canvas pixels (top-left origin).
  GameObject* Element(const std::string& name, GameObject* parent, Rect r) {
    // A null parent means the canvas itself, so top-level elements can be made without naming it.
    GameObject* go = world().CreateGameObject(name, parent ? parent : canvas_);
    auto* rect = go->AddComponent<UiRect>();
    // The offset is taken from the parent's rectangle, or from the whole canvas when the parent
    // has no UiRect. An icon at {150, 850} in a button at {100, 800} gets the position {50, -50}.
    const Rect p = go->parent()->GetComponent<UiRect>()
                       ? go->parent()->GetComponent<UiRect>()->CanvasRect()
                       : Rect{0, 0, 1080, 1920};
    rect->anchorMin = rect->anchorMax = {0, 1};
    rect->pivot = {0, 1};
    // Anchored positions count y upwards while canvas rectangles count it downwards, hence the
    // minus sign.
    rect->anchoredPosition = {r.x - p.x, -(r.y - p.y)};
    rect->sizeDelta = {r.width, r.height};
    return go;
  }
  // The listener keeps the pointer, not the number, so the counter must stay alive for as long as
  // the button can be clicked.
  Button* MakeButton(const std::string& name, Rect r, int* clicks) {
    GameObject* go = Element(name, nullptr, r);
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Centre of a canvas rectangle in window pixels.
  static Vec2 Over(Rect r) { return {(r.x + r.width / 2) / 2, (r.y + r.height / 2) / 2}; }

  GameObject* canvas_;
  UiPointerHandler* ui_;
};

// The buttons lie side by side with a gap of 100 canvas pixels. In the window Play covers x
// 50..250 and Quit x 300..500, both at y 400..500.
const Rect kPlay{100, 800, 400, 200};
const Rect kQuit{600, 800, 400, 200};
// Canvas pixel {540, 200}, well above both buttons, which start at y 800.
const Vec2 kNowhere{270, 100};

TEST_F(ButtonTest, ClicksOnReleaseOverThePressedButtonOnly) {
  int play = 0, quit = 0;
  MakeButton("Play", kPlay, &play);
  MakeButton("Quit", kQuit, &quit);
  // Stops the test here, since the calls below go through this pointer.
  ASSERT_NE(ui_, nullptr);

  struct Case {
    const char* what;
    Vec2 down, up;
    bool taken;
    int play, quit;
  };
  // The edge case presses at canvas {602, 802} and releases at {998, 998}, two pixels inside
  // opposite corners of Quit. Press and release may lie far apart as long as both are over the
  // same button.
  const Case cases[] = {
      {"press and release on Play", Over(kPlay), Over(kPlay), true, 1, 0},
      {"press on Play, release on Quit", Over(kPlay), Over(kQuit), true, 0, 0},
      {"press on Play, release on nothing", Over(kPlay), kNowhere, true, 0, 0},
      {"press on nothing, release on Play", kNowhere, Over(kPlay), false, 0, 0},
      {"press inside the edge of Quit", {301, 401}, {499, 499}, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one world and its two buttons, so the counts start afresh for each.
    play = quit = 0;
    EXPECT_EQ(ui_->PointerDown(world(), c.down), c.taken);
    // A frame passes between press and release, so the press has to be remembered across it.
    Step();
    ui_->PointerUp(world(), c.up);
    EXPECT_EQ(play, c.play);
    EXPECT_EQ(quit, c.quit);
  }
}

TEST_F(ButtonTest, NoClickWhenNotInteractableAndItsOwnLook) {
  int clicks = 0;
  Button* b = MakeButton("Locked", kPlay, &clicks);
  b->interactable = false;
  // The tint follows a change of interactable once a frame has run, so each such change is stepped
  // before the colour is compared.
  Step();
  auto* image = b->GetComponent<Image>();
  EXPECT_EQ(image->tint, b->disabledColor);
  EXPECT_TRUE(ui_->PointerDown(world(), Over(kPlay))) << "a locked button still takes the press";
  EXPECT_FALSE(b->pressed());
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(clicks, 0);

  b->interactable = true;
  Step();
  EXPECT_EQ(image->tint, b->normalColor);
  ui_->PointerDown(world(), Over(kPlay));
  // No Step here: the pressed tint is set by the press itself.
  EXPECT_EQ(image->tint, b->pressedColor);
  // Locked while held: the release clicks nothing.
  b->interactable = false;
  Step();
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(image->tint, b->disabledColor);
}

TEST_F(ButtonTest, ATapOnALockedButtonRaisesItsRefusalAndNeverItsClick) {
  int clicks = 0, refusals = 0;
  Button* b = MakeButton("Locked", kPlay, &clicks);
  b->onRefusedClick.AddListener([&] { ++refusals; });
  b->interactable = false;
  Step();
  struct Case {
    const char* what;
    Vec2 up;
    int refusals;
  };
  // A refusal follows the same rule as a click: the release must come over the button that was
  // pressed.
  const Case cases[] = {
      {"released on the button", Over(kPlay), 1},
      {"released elsewhere", kNowhere, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refusals = 0;
    EXPECT_TRUE(ui_->PointerDown(world(), Over(kPlay)));
    Step();
    ui_->PointerUp(world(), c.up);
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->GetComponent<Image>()->tint, b->disabledColor) << "no pressed look";
  }
  // Opened between the press and the release: neither the refusal nor a click.
  refusals = 0;
  // The button is locked at the press and open at the release. A click needs it open at both
  // moments and a refusal needs it locked at both, so neither is raised.
  ui_->PointerDown(world(), Over(kPlay));
  b->interactable = true;
  Step();
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ThePressReachesTheButtonOfAnAncestor) {
  int clicks = 0;
  Button* b = MakeButton("Level", kPlay, &clicks);
  // The icon has an Image but no Button of its own. It lies inside the button's rectangle and
  // takes the press, which has to climb to the parent.
  GameObject* icon = Element("Icon", &b->gameObject(), {150, 850, 100, 100});
  icon->AddComponent<Image>();
  GameObject* label = Element("Label", &b->gameObject(), {300, 850, 100, 100});
  label->AddComponent<Text>()->text = "3";
  EXPECT_TRUE(ui_->PointerDown(world(), Over({150, 850, 100, 100})));
  EXPECT_TRUE(b->pressed());
  ui_->PointerUp(world(), Over({300, 850, 100,
                                100}));  // the label is no raycast target: still over the button
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, AnOpenPanelTakesThePressFromTheWorldAndFromButtonsBelowIt) {
  int clicks = 0;
  MakeButton("Play", kPlay, &clicks);
  // Made after the button and as large as the canvas, so it covers the button as a later sibling.
  GameObject* panel = Element("PausePanel", nullptr, {0, 0, 1080, 1920});
  auto* shade = panel->AddComponent<Image>();
  shade->color = {0, 0, 0, 0};  // an invisible blocker blocks all the same
  panel->SetActive(false);
  EXPECT_FALSE(ui_->PointerDown(world(), kNowhere)) << "closed: the world gets the press";
  ui_->PointerUp(world(), kNowhere);

  panel->SetActive(true);
  EXPECT_TRUE(ui_->PointerDown(world(), kNowhere));
  ui_->PointerUp(world(), kNowhere);
  EXPECT_TRUE(ui_->PointerDown(world(), Over(kPlay))) << "the panel lies over the button";
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(clicks, 0);

  // The panel stays active, but its image no longer catches the pointer, so the same press now
  // reaches Play.
  shade->raycastTarget = false;
  EXPECT_TRUE(ui_->PointerDown(world(), Over(kPlay)));
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(clicks, 1);
  // With the shade out of the way nothing lies at this point, and the press is left to the world
  // again.
  EXPECT_FALSE(ui_->PointerDown(world(), kNowhere));
}

// Through the real frame: the pointer router asks the interface first.
TEST_F(ButtonTest, APressOverAnOpenPanelNeverReachesTheToolBelowIt) {
  // Stands for an object of the game world and counts the mouse events that get through to it.
  struct Tool : Component {
    int downs = 0, ups = 0;
    void OnMouseDown() override { ++downs; }
    void OnMouseUp() override { ++ups; }
  };
  GameObject* toolObject = world().CreateGameObject("Tool");
  toolObject->AddComponent<BoxCollider2D>()->SetSize({2, 2});
  Tool* tool = toolObject->AddComponent<Tool>();
  int resumes = 0;
  GameObject* panel = Element("PausePanel", nullptr, {0, 0, 1080, 1920});
  panel->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  Button* resume = MakeButton("Resume", {340, 1200, 400, 200}, &resumes);
  // MakeButton places the button against the canvas. The panel covers exactly the same rectangle,
  // so the offsets mean the same place under the new parent.
  resume->gameObject().SetParent(panel);
  const Vec2 overTool{270, 480};  // the world's origin, the window's centre

  TapScreen(overTool);
  EXPECT_EQ(tool->downs, 0) << "the open panel took the press";
  TapScreen(Over({340, 1200, 400, 200}));
  EXPECT_EQ(resumes, 1);

  panel->SetActive(false);
  // The same tap with the panel closed shows that the tool can be hit, so the zero above was the
  // panel's doing.
  TapScreen(overTool);
  EXPECT_EQ(tool->downs, 1);
  EXPECT_EQ(tool->ups, 1);
}

TEST_F(ButtonTest, LetterboxBarsAreNotTheInterface) {
  GameObject* panel = Element("Panel", nullptr, {0, 0, 1080, 1920});
  panel->AddComponent<Image>();
  world().SetScreenSize(1000, 1000);  // view at x 219..782
  auto* ui = static_cast<UiSystem*>(ui_);
  Vec2 canvas;
  EXPECT_FALSE(ui->ScreenToCanvas(world(), {100, 500}, &canvas));
  EXPECT_FALSE(ui_->PointerDown(world(), {100, 500}));
  // The middle of the view's width maps to canvas x 540, and a quarter of the window's height to
  // 1920 / 4 = 480.
  ASSERT_TRUE(ui->ScreenToCanvas(world(), {219 + 563 / 2.0f, 250}, &canvas));
  EXPECT_NEAR(canvas.x, 540, 1e-3);
  EXPECT_NEAR(canvas.y, 480, 1e-3);
  EXPECT_TRUE(ui_->PointerDown(world(), {500, 500}));
}

TEST_F(ButtonTest, DeactivatingAHeldButtonDropsThePress) {
  int clicks = 0;
  Button* b = MakeButton("Play", kPlay, &clicks);
  ui_->PointerDown(world(), Over(kPlay));
  // The button is active again and under the pointer at the release, so only a forgotten press
  // explains the missing click. No frame runs in between.
  b->gameObject().SetActive(false);
  b->gameObject().SetActive(true);
  ui_->PointerUp(world(), Over(kPlay));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, AuthoredButtonClicksItsEvent) {
  std::vector<ContentError> errors;
  // The button refers to its own object (2) as its graphic and to an object under another root (3)
  // as the target of its click.
  auto roots = world().content().LoadText("menu.json", R"({"objects":[
      {"id":1,"name":"Canvas","components":[{"type":"Canvas"}],"children":[
        {"id":2,"name":"Play","components":[
          {"type":"UiRect","fields":{"sizeDelta":[400,200]}},
          {"type":"Image","fields":{"color":[1,0.48,0.42,1],"type":"Filled","fillAmount":1}},
          {"type":"Button","fields":{"targetGraphic":{"ref":2},"onClick":[
            {"target":{"ref":3},"component":"Probe","method":"Count"}]}}]}]},
      {"id":3,"name":"Counter","components":[{"type":"Probe"}]}]})",
                                          &errors);
  ASSERT_EQ(roots.size(), 2u) << (errors.empty() ? "" : errors.front().ToString());
  // Both roots are instantiated in one call because the reference from Play to Counter crosses
  // between them. The result keeps their order, so live[1] is Counter.
  auto live = world().InstantiateAll(roots, nullptr);
  Step();
  // The window's centre, canvas {540, 960}. The authored rectangle gives only a size, so this also
  // relies on the default placement covering the centre.
  EXPECT_TRUE(ui_->PointerDown(world(), {270, 480}));
  ui_->PointerUp(world(), {270, 480});
  EXPECT_EQ(live[1]->GetComponent<heelwell::testing::Probe>()->counter, 1);
}

}  // namespace
}  // namespace heelwell::engine
