// Building the render list of a busy frame: 500 world sprites and 50 interface elements; and
// whole frames (world step plus render list) of N objects that each carry a sprite renderer and a
// component that moves them. Goals for the frames: linear (10k / 1k and 100k / 10k at most 11) and
// 10k at most 0.5 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/widgets.hpp"
#include "support/goals.hpp"
#include "support/test_world.hpp"

namespace {

using namespace heelwell;
using namespace heelwell::engine;

// Adds an element whose two anchors coincide at one point of the parent, with position and size
// given relative to it. Callers hang the visible component on the returned object.
GameObject* UiElement(World& world, const char* name, GameObject* parent, Vec2 anchor,
                      Vec2 position, Vec2 size) {
  GameObject* go = world.CreateGameObject(name, parent);
  auto* r = go->AddComponent<UiRect>();
  r->anchorMin = r->anchorMax = anchor;
  r->anchoredPosition = position;
  r->sizeDelta = size;
  return go;
}

// A gameplay-like frame: ten groups of fifty sprites (feet, dirt, targets, tools) with mixed
// sorting orders, depths and a few turned and mirrored; the top band, a slider, a pause button
// and a level panel of buttons with labels and one shine: 50 interface elements in all.
void BuildScene(World& world) {
  const Sprite* sprite =
      world.assets().Add(std::make_unique<Sprite>("blob", "blob.svg", Vec2{192, 192}));
  Random random(7);
  for (int g = 0; g < 10; ++g) {
    GameObject* group = world.CreateGameObject("Group");
    group->transform().SetLocalPosition({random.Range(-2.0f, 2.0f), random.Range(-4.0f, 3.0f), 0});
    if (g % 3 == 0) group->transform().SetLocalEulerAngles({0, 0, 15});
    for (int i = 0; i < 50; ++i) {
      GameObject* go = world.CreateGameObject("Sprite", group);
      go->transform().SetLocalPosition({random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f),
                                        static_cast<float>(random.Range(0, 3))});
      if (i % 7 == 0) go->transform().SetLocalScale({-1, 1, 1});
      auto* r = go->AddComponent<SpriteRenderer>();
      r->sprite = sprite;
      r->sortingOrder = random.Range(0, 10);
      r->color.a = 0.9f;
    }
  }

  GameObject* canvas = world.CreateGameObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* band = UiElement(world, "TopBand", canvas, {0.5f, 1}, {0, -120}, {1080, 240});
  band->AddComponent<Image>();
  for (const char* label : {"Level 4", "0:45", "120"})
    UiElement(world, label, band, {0.5f, 0.5f}, {0, 0}, {300, 80})->AddComponent<Text>()->text =
        label;
  GameObject* slider = UiElement(world, "Progress", band, {0.5f, 0}, {0, 30}, {600, 30});
  slider->AddComponent<Image>();
  GameObject* fill = UiElement(world, "Fill", slider, {0, 0}, {0, 0}, {0, 0});
  fill->GetComponent<UiRect>()->anchorMax = {1, 1};
  fill->AddComponent<Image>();
  auto* s = slider->AddComponent<Slider>();
  s->fillRect = fill;
  s->value = 0.4f;
  GameObject* pause = UiElement(world, "Pause", band, {1, 0.5f}, {-80, 0}, {120, 120});
  pause->AddComponent<Image>();
  pause->AddComponent<Button>();
  // Elements: band, 3 labels, slider, fill, pause (7); panel, title (9); 10 buttons with an icon
  // and a number (39); 11 coins (50).
  GameObject* panel = UiElement(world, "LevelPanel", canvas, {0.5f, 0.5f}, {0, 0}, {900, 1200});
  panel->AddComponent<Image>();
  UiElement(world, "Title", panel, {0.5f, 1}, {0, -80}, {800, 100})->AddComponent<Text>()->text =
      "Choose a level";
  for (int i = 0; i < 10; ++i) {
    const int row = i / 3;
    GameObject* b = UiElement(
        world, "LevelButton", panel, {0.5f, 0.5f},
        {static_cast<float>(i % 3 - 1) * 260, 300 - static_cast<float>(row) * 220}, {220, 180});
    b->AddComponent<Image>();
    b->AddComponent<Button>()->interactable = i < 5;
    if (i == 4) b->AddComponent<ShineEffect>();
    UiElement(world, "Icon", b, {0.5f, 0.6f}, {0, 0}, {80, 80})->AddComponent<Image>();
    UiElement(world, "Number", b, {0.5f, 0.2f}, {0, 0}, {200, 60})->AddComponent<Text>()->text =
        std::to_string(i + 1);
  }
  for (int i = 0; i < 11; ++i)
    UiElement(world, "Coin", band, {0, 0.5f}, {40.0f + 30 * i, 0}, {24, 24})->AddComponent<Image>();
}

// Measures only RenderSystem::Build. The scene is made once, before the loop, and nothing changes
// it between iterations, so each pass builds the list from the same objects.
void BM_BuildRenderList500Sprites50Ui(benchmark::State& state) {
  testing::TestWorld tw;
  BuildScene(tw.world());
  // These steps run outside the timed loop, so their cost stays out of the result.
  tw.Step(2);
  auto* render = tw.world().GetSystem<RenderSystem>();
  for (auto _ : state) {
    render->Build(tw.world());
    benchmark::DoNotOptimize(render->list().items.data());
  }
  // Read from the list the last iteration left behind. It shows how many items were really built,
  // so a change to the scene or to what gets listed is visible beside the time.
  state.counters["items"] = static_cast<double>(render->list().items.size());
}
BENCHMARK(BM_BuildRenderList500Sprites50Ui)->Unit(benchmark::kMicrosecond);

// Sways its object a little from side to side every frame, as a bobbing target or a wobbling
// drop would; sorting order and depth stay as they are.
class Sway : public Component {
 public:
  float phase = 0;
  void Update() override {
    phase += 0.05f;
    const Vec3 p = transform().localPosition();
    transform().SetLocalPosition({p.x + 0.01f * std::sin(phase), p.y, p.z});
  }
};

void BM_SpriteFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  testing::TestWorld tw;
  World& world = tw.world();
  const Sprite* sprite =
      world.assets().Add(std::make_unique<Sprite>("blob", "blob.svg", Vec2{192, 192}));
  Random random(3);
  for (int i = 0; i < count; ++i) {
    GameObject* go = world.CreateGameObject("Sprite");
    go->transform().SetLocalPosition({random.Range(-4.5f, 4.5f), random.Range(-8.0f, 8.0f),
                                      static_cast<float>(random.Range(0, 4))});
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprite;
    r->sortingOrder = random.Range(0, 10);
    go->AddComponent<Sway>()->phase = random.Range(0.0f, 6.0f);
  }
  tw.Step(2);
  for (auto _ : state) {
    tw.Step();
    benchmark::DoNotOptimize(tw.renderList().items.data());
  }
  state.counters["items"] = static_cast<double>(tw.renderList().items.size());
}
BENCHMARK(BM_SpriteFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Goals() {
  bench::GoalRatio("sprite frame: 10k / 1k", "BM_SpriteFrame/10000", "BM_SpriteFrame/1000", 11);
  bench::GoalRatio("sprite frame: 100k / 10k", "BM_SpriteFrame/100000", "BM_SpriteFrame/10000", 11);
  bench::GoalAtMost("sprite frame of 10k objects", "BM_SpriteFrame/10000", 0.5);
}

}  // namespace

HEELWELL_BENCHMARK_MAIN_WITH_GOALS(Goals)
