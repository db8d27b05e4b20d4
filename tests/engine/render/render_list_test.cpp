/*
 * Checks what one frame puts into the render list and in which order: world sprites and particles,
 * then canvas images and text, then overlays. Each test builds objects through the fixture's
 * helpers, runs Step() to have the list filled, and reads it by name with Drawn or ItemOf, or
 * directly from its items. Changes made to objects are looked for only after another Step(). The
 * randomised test compares every frame with an order it sorts for itself.
 */
#include "engine/render/render_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/particle_effect.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/random.hpp"
#include "support/test_world.hpp"

namespace heelwell::engine {
namespace {

class RenderListTest : public ::testing::Test, public heelwell::testing::TestWorld {
 protected:
  RenderListTest() {
    // The world's assets take the sprites over and the fixture keeps plain pointers. At 192 pixels
    // a unit, red is 1 x 1 units and blue 2 x 1.
    red_ = world().assets().Add(std::make_unique<Sprite>("red", "red.svg", Vec2{192, 192}));
    blue_ = world().assets().Add(std::make_unique<Sprite>("blue", "blue.svg", Vec2{384, 192}));
  }
  // Sets a sprite at once, because a renderer without one does not draw. The depth is local, so
  // under a parent it is not yet the world depth.
  SpriteRenderer* MakeSprite(const std::string& name, int order = 0, float z = 0,
                             GameObject* parent = nullptr) {
    GameObject* go = world().CreateGameObject(name, parent);
    go->transform().SetLocalPosition({0, 0, z});
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = red_;
    r->sortingOrder = order;
    return r;
  }
  // Names of the objects that drew, in drawing order.
  std::vector<std::string> Drawn(RenderSpace space) const {
    std::vector<std::string> names;
    for (const RenderItem& item : renderList().items)
      if (item.space == space) names.push_back(item.source ? item.source->name() : "?");
    return names;
  }
  // Gives the first item of that name, or null if the object did not draw. The pointer leads into
  // the list's own items, so look it up again after a Step().
  const RenderItem* ItemOf(const std::string& name) const {
    for (const RenderItem& item : renderList().items)
      if (item.source && item.source->name() == name) return &item;
    return nullptr;
  }
  GameObject* MakeCanvas(const std::string& name, int order = 0) {
    GameObject* go = world().CreateGameObject(name);
    go->AddComponent<Canvas>()->sortingOrder = order;
    return go;
  }
  // Takes a rectangle measured from the parent's top-left corner with y down. Anchored positions
  // have y up, hence the minus: {20, 20, 200, 100} becomes position (20, -20) with size (200,
  // 100). Anchor and pivot must both be the top-left corner for this to hold.
  Image* MakeImage(const std::string& name, GameObject* parent, Rect authored) {
    GameObject* go = world().CreateGameObject(name, parent);
    auto* rect = go->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = {0, 1};  // top-left corner, as the rectangle is given
    rect->pivot = {0, 1};
    rect->anchoredPosition = {authored.x, -authored.y};
    rect->sizeDelta = {authored.width, authored.height};
    return go->AddComponent<Image>();
  }
  const Sprite* red_;
  const Sprite* blue_;
};

// Covers five reasons not to draw: an inactive parent, a disabled renderer, no sprite, zero alpha
// and, in the second frame, a destroyed object.
TEST_F(RenderListTest, InactiveObjectsAndDisabledRenderersAreAbsent) {
  MakeSprite("Shown");
  GameObject* hiddenParent = world().CreateGameObject("HiddenParent");
  MakeSprite("UnderHidden", 0, 0, hiddenParent);
  hiddenParent->SetActive(false);
  MakeSprite("Off")->SetEnabled(false);
  MakeSprite("NoPicture")->sprite = nullptr;
  MakeSprite("Transparent")->color.a = 0;
  SpriteRenderer* doomed = MakeSprite("Doomed");
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World), (std::vector<std::string>{"Shown", "Doomed"}));

  world().Destroy(&doomed->gameObject());
  hiddenParent->SetActive(true);
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World), (std::vector<std::string>{"Shown", "UnderHidden"}));
}

TEST_F(RenderListTest, WorldItemsBySortingOrderThenDepthThenCreation) {
  MakeSprite("Front", 5, 0);
  MakeSprite("Back", -1, 0);
  MakeSprite("FarMiddle", 2, 3);
  MakeSprite("NearMiddle", 2, -1);
  MakeSprite("MiddleFirst", 2, 0);
  MakeSprite("MiddleSecond", 2, 0);
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World),
            (std::vector<std::string>{"Back", "FarMiddle", "MiddleFirst", "MiddleSecond",
                                      "NearMiddle", "Front"}));
  // Changing an order in play re-sorts the next frame.
  world().FindByName("Back")->GetComponent<SpriteRenderer>()->sortingOrder = 9;
  // Order 9 now beats Front's 5, so Back moves from first place to last.
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World).back(), "Back");
}

// Frame after frame the world items come out as a fresh stable sort by (order, farther first)
// would put them, whatever changed: orders and depths of a few or of all, renderers appearing,
// going transparent and coming back, negative orders and depths, and the two zeros.
TEST_F(RenderListTest, EveryFrameDrawsInTheOrderAFreshSortGives) {
  // A fixed seed repeats the same changes on each run, so a failing frame can be reproduced.
  Random random(5);
  std::vector<SpriteRenderer*> sprites;
  // The index in sprites is also the creation order, which settles ties. Orders and depths come
  // from at most 7 x 6 = 42 pairs, so 120 sprites are sure to tie often.
  auto add = [&] {
    SpriteRenderer* r = MakeSprite("S" + std::to_string(sprites.size()), random.Range(-3, 3),
                                   static_cast<float>(random.Range(-2, 3)));
    sprites.push_back(r);
  };
  for (int i = 0; i < 120; ++i) add();
  for (int frame = 0; frame < 30; ++frame) {
    // Frames 9, 19 and 29 use the full share; the others touch about one sprite in twenty, some
    // six of them.
    const float share = frame % 10 == 9 ? 1.0f : 0.05f;  // now and then everything changes
    for (SpriteRenderer* r : sprites) {
      if (random.Value01() >= share) continue;
      Transform& t = r->transform();
      switch (random.Range(0, 4)) {
        case 0:
          r->sortingOrder = random.Range(-3, 3);
          break;
        case 1:
          t.SetLocalPosition({0, 0, static_cast<float>(random.Range(-2, 3))});
          break;
        case 2:
          // The two zeros compare equal, so they must tie and leave creation order to decide; a
          // sort on the raw bits would part them.
          t.SetLocalPosition({0, 0, random.Range(0, 2) ? 0.0f : -0.0f});
          break;
        default:
          // A sprite that comes back must return to its creation place among equals, not to the
          // end of them.
          r->color.a = r->color.a > 0 ? 0.0f : 1.0f;
          break;
      }
    }
    // Frames 3, 10, 17 and 24 add a sprite, after the round of changes, so it is first drawn as it
    // was made.
    if (frame % 7 == 3) add();
    Step();
    std::vector<size_t> expected;
    for (size_t i = 0; i < sprites.size(); ++i)
      if (sprites[i]->color.a > 0) expected.push_back(i);
    // Stability is what keeps equal sprites in creation order, as the indices go in ascending.
    // Local depth will do here because these sprites have no parent.
    std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
      const int oa = sprites[a]->sortingOrder, ob = sprites[b]->sortingOrder;
      if (oa != ob) return oa < ob;
      return sprites[a]->transform().localPosition().z > sprites[b]->transform().localPosition().z;
    });
    std::vector<std::string> names;
    for (size_t i : expected) names.push_back(sprites[i]->gameObject().name());
    ASSERT_EQ(Drawn(RenderSpace::World), names) << "frame " << frame;
  }
}

TEST_F(RenderListTest, ParticlesSortAmongTheSprites) {
  // High is made first and Low last, so only the sorting order can put the particles between them.
  // Each particle is an item of its own, named after the effect's object.
  MakeSprite("High", 60);
  GameObject* sparkle = world().CreateGameObject("Sparkle");
  auto* burst = sparkle->AddComponent<ParticleEffect>();
  burst->sortingOrder = 50;
  burst->Stop();  // it burst as it was added; a smaller one is easier to read
  burst->count = 5;
  burst->Play();
  MakeSprite("Low", 0);
  Step();
  std::vector<std::string> expected{"Low",     "Sparkle", "Sparkle", "Sparkle",
                                    "Sparkle", "Sparkle", "High"};
  EXPECT_EQ(Drawn(RenderSpace::World), expected);
  sparkle->SetActive(false);
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World), (std::vector<std::string>{"Low", "High"}));
}

// Reduced motion: a burst is a still picture, spread where its flight would have taken it; a
// looping one stays as it is, and bursts no more.
TEST_F(RenderListTest, WithReducedMotionABurstIsAStillPicture) {
  // Set before any effect is added, since adding one already starts its burst.
  world().reducedMotion = true;
  for (const bool loop : {false, true}) {
    GameObject* go = world().CreateGameObject(loop ? "Fireworks" : "Sparkle");
    auto* burst = go->AddComponent<ParticleEffect>();
    burst->loop = loop;
    Step();
    std::vector<Vec2> first;
    for (const RenderItem& item : world().GetSystem<RenderSystem>()->list().items)
      if (item.source == go) first.push_back(item.center);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_GT(std::abs(first[0].x) + std::abs(first[0].y), 0.3f) << "spread, not at the origin";
    // Drift would change the centres and another burst could change their number; either fails the
    // exact comparison below.
    StepSeconds(loop ? 5.0f : 0.5f);
    std::vector<Vec2> later;
    for (const RenderItem& item : world().GetSystem<RenderSystem>()->list().items)
      if (item.source == go) later.push_back(item.center);
    EXPECT_EQ(later, first) << (loop ? "the looping burst" : "the burst") << " did not move";
    go->SetActive(false);
  }
}

TEST_F(RenderListTest, ItemsCarryColourAlphaAndTheWorldTransform) {
  GameObject* parent = world().CreateGameObject("Parent");
  parent->transform().SetLocalPosition({1, 1, 2});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  SpriteRenderer* child = MakeSprite("Child", 0, 1, parent);
  child->transform().SetLocalPosition({1, 0, 1});
  child->transform().SetLocalScale({-1, 0.5f, 1});
  child->sprite = blue_;  // 2 x 1 units
  child->color = {1, 0.5f, 0.25f, 0.4f};
  Step();
  const RenderItem* item = ItemOf("Child");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->kind, RenderItem::Kind::Sprite);
  EXPECT_EQ(item->sprite, blue_);
  EXPECT_EQ(item->color, (Color{1, 0.5f, 0.25f, 0.4f}));
  // (1, 0) scaled by 2 and turned a quarter: (0, 2), then moved by (1, 1).
  EXPECT_NEAR(item->center.x, 1, 1e-5);
  EXPECT_NEAR(item->center.y, 3, 1e-5);
  // The parent's 2 plus the child's 1, as the parent's z scale is 1.
  EXPECT_FLOAT_EQ(item->depth, 3);
  EXPECT_FLOAT_EQ(item->rotation, 90);
  // Size is the sprite's units times both scales, without the sign: 2 x 1 x 2 = 4 wide and 1 x 0.5
  // x 2 = 1 high. The sign survives only in the flip flags.
  EXPECT_FLOAT_EQ(item->size.x, 4);
  EXPECT_FLOAT_EQ(item->size.y, 1);
  EXPECT_TRUE(item->flipX) << "a negative scale mirrors";
  EXPECT_FALSE(item->flipY);
  EXPECT_EQ(item->center, (Vec2{child->transform().position().x, child->transform().position().y}));
}

TEST_F(RenderListTest, CanvasesDrawAfterTheWorldInHierarchyOrderAndSortingOrder) {
  // Made first but with the higher order, so creation order alone would draw it too early.
  GameObject* top = MakeCanvas("TopCanvas", 10);
  GameObject* bottom = MakeCanvas("BottomCanvas", 0);
  MakeImage("TopPanel", top, {0, 0, 1080, 1920});
  Image* panel = MakeImage("Panel", bottom, {0, 0, 1080, 400});
  MakeImage("PanelButton", &panel->gameObject(), {20, 20, 200, 100});
  MakeImage("AfterPanel", bottom, {0, 500, 100, 100});
  // Even order 1000 stays below the canvases: sorting orders are compared within the world or
  // among canvases, not across them.
  MakeSprite("WorldSprite", 1000);
  Image* hidden = MakeImage("Hidden", bottom, {0, 0, 50, 50});
  hidden->gameObject().SetActive(false);
  MakeImage("Invisible", bottom, {0, 0, 50, 50})->color.a = 0;
  Step();
  EXPECT_EQ(Drawn(RenderSpace::World), (std::vector<std::string>{"WorldSprite"}));
  EXPECT_EQ(Drawn(RenderSpace::Canvas),
            (std::vector<std::string>{"Panel", "PanelButton", "AfterPanel", "TopPanel"}));
  EXPECT_EQ(renderList().items.front().source->name(), "WorldSprite");

  const RenderItem* button = ItemOf("PanelButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->kind, RenderItem::Kind::Rect)
      << "an image without a picture is a plain rectangle";
  // The panel starts at the canvas corner, so the centre is (20 + 200 / 2, 20 + 100 / 2), with y
  // down.
  EXPECT_EQ(button->center, (Vec2{120, 70}));
  EXPECT_EQ(button->size, (Vec2{200, 100}));
}

TEST_F(RenderListTest, ImageTextAndFilledItems) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* bar = MakeImage("Bar", canvas, {100, 100, 400, 50});
  bar->sprite = red_;
  bar->type = Image::Type::Filled;
  bar->fillAmount = 0.25f;
  bar->color = {1, 1, 1, 0.5f};
  Image* simple = MakeImage("Simple", canvas, {0, 0, 10, 10});
  simple->fillAmount = 0.1f;  // only Filled images use it
  GameObject* label = world().CreateGameObject("Label", &bar->gameObject());
  label->AddComponent<UiRect>()->anchorMax = {1, 1};  // stretched over the bar
  label->GetComponent<UiRect>()->anchorMin = {0, 0};
  // With the anchors on opposite corners the size is an addition to the parent's, so zero gives
  // exactly the bar's 400 x 50.
  label->GetComponent<UiRect>()->sizeDelta = {0, 0};
  auto* text = label->AddComponent<Text>();
  text->text = "Level 3";
  text->fontSize = 40;
  text->alignment = -1;
  Step();
  const RenderItem* b = ItemOf("Bar");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, RenderItem::Kind::Sprite);
  EXPECT_EQ(b->sprite, red_);
  EXPECT_FLOAT_EQ(b->fillAmount, 0.25f);
  EXPECT_FLOAT_EQ(b->color.a, 0.5f);
  EXPECT_FLOAT_EQ(ItemOf("Simple")->fillAmount, 1);
  const RenderItem* t = ItemOf("Label");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, RenderItem::Kind::Text);
  EXPECT_EQ(t->text, "Level 3");
  EXPECT_FLOAT_EQ(t->fontSize, 40);
  EXPECT_EQ(t->align, -1);
  EXPECT_EQ(t->center, (Vec2{300, 125}));
  EXPECT_EQ(t->size, (Vec2{400, 50}));

  // Both items must vanish, not stay with zero width or an empty string.
  bar->fillAmount = 0;
  text->text.clear();
  Step();
  EXPECT_EQ(ItemOf("Bar"), nullptr) << "an empty fill shows nothing";
  EXPECT_EQ(ItemOf("Label"), nullptr);
}

TEST_F(RenderListTest, OverlaysDrawLastUntilRemoved) {
  GameObject* canvas = MakeCanvas("Canvas");
  MakeImage("Panel", canvas, {0, 0, 100, 100});
  MakeSprite("WorldSprite");
  auto* render = world().GetSystem<RenderSystem>();
  // The callback runs while the list is being filled. It sets neither space nor source, yet its
  // item must come out last and marked as Overlay.
  const int id = render->AddOverlaySource([](RenderList& list) {
    RenderItem& item = list.items.emplace_back();
    item.kind = RenderItem::Kind::Rect;
    item.center = {540, 960};
    item.size = {1080, 1920};
  });
  Step();
  // One sprite, one panel and one overlay. The assertion stops the test here if the count is off,
  // before back() is read.
  ASSERT_EQ(renderList().items.size(), 3u);
  EXPECT_EQ(renderList().items.back().space, RenderSpace::Overlay);
  render->RemoveOverlaySource(id);
  Step();
  EXPECT_EQ(Drawn(RenderSpace::Overlay).size(), 0u);
  EXPECT_EQ(renderList().items.size(), 2u);
}

}  // namespace
}  // namespace heelwell::engine
