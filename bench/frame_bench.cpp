// One headless software frame of a busy scene: 500 world sprites from the game's art over the
// clinic background, and 50 interface elements (panels, buttons, labels, a filled slider), at
// 540x960. Counts SVG rasterisations to show that pictures are decoded once per size.
// HEELWELL_BENCH_SCREENSHOT=file.png saves the scene once, to look at it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/platform.hpp"
#include "engine/core/assets.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/sprite.hpp"
#include "engine/util/log.hpp"

namespace {

using namespace heelwell;
using engine::Color;
using engine::RenderItem;
using engine::RenderList;
using engine::RenderSpace;
using engine::Vec2;

// A small fixed sequence so every run draws the same scene.
struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

struct Scene {
  engine::AssetLibrary assets;
  RenderList list;
};

const engine::Sprite* Find(engine::AssetLibrary& assets, const char* name) {
  const engine::Sprite* s = assets.Find<engine::Sprite>(name);
  if (!s) engine::Log::Error(engine::Str("bench scene: no sprite ", name));
  return s;
}

RenderItem Picture(const engine::Sprite* s, RenderSpace space, Vec2 center, Vec2 size,
                   Color color = {}) {
  RenderItem item;
  item.kind = RenderItem::Kind::Sprite;
  item.space = space;
  item.sprite = s;
  item.center = center;
  item.size = size;
  item.color = color;
  return item;
}

RenderItem Label(std::string text, Vec2 center, Vec2 size, float fontSize, int align = 0) {
  RenderItem item;
  item.kind = RenderItem::Kind::Text;
  item.space = RenderSpace::Canvas;
  item.text = std::move(text);
  item.center = center;
  item.size = size;
  item.fontSize = fontSize;
  item.color = {0.13f, 0.19f, 0.35f, 1};  // dark navy
  item.align = align;
  return item;
}

RenderItem Box(Vec2 center, Vec2 size, Color color) {
  RenderItem item;
  item.kind = RenderItem::Kind::Rect;
  item.space = RenderSpace::Canvas;
  item.center = center;
  item.size = size;
  item.color = color;
  return item;
}

// The world: a few large pictures, then small things up to five hundred items.
void AddWorldItems(Scene& scene, Lcg& rng) {
  auto& items = scene.list.items;
  // The clinic, the patient and the tray: a few large pictures.
  items.push_back(
      Picture(Find(scene.assets, "bg_clinic"), RenderSpace::World, {0, 0}, {5.625f, 10}));
  if (auto* body = Find(scene.assets, "body_rosa"))
    items.push_back(Picture(body, RenderSpace::World, {0, 1.5f}, body->worldSize()));
  if (auto* foot = Find(scene.assets, "foot_back_light"))
    items.push_back(Picture(foot, RenderSpace::World, {0, 0.5f}, foot->worldSize()));
  if (auto* tray = Find(scene.assets, "tool_tray"))
    items.push_back(Picture(tray, RenderSpace::World, {0, -3.8f}, tray->worldSize()));

  // Many small things on the foot and around it: dirt, drops, splinters, sparkles, tools.
  const char* small[] = {"dirt_1",
                         "dirt_2",
                         "mud_1",
                         "mud_2",
                         "mud_3",
                         "blood_drop",
                         "drop",
                         "splinter_1",
                         "splinter_2",
                         "thorn",
                         "pimple",
                         "blister",
                         "wart",
                         "foam_1",
                         "foam_2",
                         "water_drops",
                         "sparkle",
                         "firework",
                         "oil_spot",
                         "hole_empty",
                         "recipe_tick",
                         "screw",
                         "pin",
                         "scalpel",
                         "sponge",
                         "swab",
                         "polish_nail_2",
                         "ingredient_1",
                         "stitch_point_open",
                         "rash"};
  std::vector<const engine::Sprite*> pictures;
  for (const char* name : small)
    if (auto* s = Find(scene.assets, name)) pictures.push_back(s);
  while (items.size() < 500 && !pictures.empty()) {
    const engine::Sprite* s =
        pictures[static_cast<size_t>(rng.Next() * static_cast<float>(pictures.size())) %
                 pictures.size()];
    RenderItem item = Picture(s, RenderSpace::World,
                              {rng.Range(-2.6f, 2.6f), rng.Range(-4.6f, 4.6f)}, s->worldSize());
    item.color.a = rng.Next() < 0.3f ? 0.6f : 1.0f;  // fading ones
    item.flipX = rng.Next() < 0.2f;
    if (rng.Next() < 0.05f) item.rotation = rng.Range(-40, 40);  // a few tilted tools
    items.push_back(item);
  }
}

// The interface: top band, progress slider, coins, and an open panel with three buttons.
void AddInterfaceItems(Scene& scene, Lcg& rng) {
  auto& items = scene.list.items;
  const Color white{1, 1, 1, 1};
  items.push_back(Box({540, 120}, {1080, 240}, {1, 1, 1, 0.85f}));
  items.push_back(Label("Level 7", {200, 90}, {360, 90}, 64, -1));
  items.push_back(Label("01:24", {540, 90}, {300, 90}, 64));
  items.push_back(
      Picture(Find(scene.assets, "slider_bg"), RenderSpace::Canvas, {540, 190}, {600, 60}, white));
  RenderItem fill =
      Picture(Find(scene.assets, "slider_fill"), RenderSpace::Canvas, {540, 190}, {600, 60}, white);
  fill.fillAmount = 0.62f;
  items.push_back(fill);
  items.push_back(
      Picture(Find(scene.assets, "slider_knob"), RenderSpace::Canvas, {700, 190}, {80, 80}, white));
  items.push_back(Picture(Find(scene.assets, "button_grey"), RenderSpace::Canvas, {960, 90},
                          {160, 120}, white));
  items.push_back(Label("II", {960, 90}, {160, 120}, 56));
  items.push_back(
      Picture(Find(scene.assets, "icon_coin"), RenderSpace::Canvas, {760, 90}, {70, 70}, white));
  items.push_back(Label("1250", {840, 90}, {160, 90}, 52, -1));
  items.push_back(
      Box({540, 960}, {1080, 1920}, {0, 0, 0, 0.4f}));  // dims the world behind the panel
  items.push_back(
      Picture(Find(scene.assets, "panel"), RenderSpace::Canvas, {540, 1000}, {920, 1160}, white));
  items.push_back(Picture(Find(scene.assets, "panel_title"), RenderSpace::Canvas, {540, 480},
                          {720, 150}, white));
  items.push_back(Label("Well done!", {540, 480}, {700, 140}, 72));
  items.push_back(Label("The foot is clean and the patient is happy.", {540, 700}, {800, 200}, 44));
  const char* buttonArt[] = {"button_sunny", "button_sky", "button_coral"};
  const char* buttonText[] = {"Next level", "Double coins", "Menu"};
  for (int b = 0; b < 3; ++b) {
    const float y = 1000 + 200.0f * static_cast<float>(b);
    items.push_back(Picture(Find(scene.assets, buttonArt[b]), RenderSpace::Canvas, {540, y},
                            {600, 180}, white));
    items.push_back(Label(buttonText[b], {560, y}, {520, 160}, 58));
    items.push_back(
        Picture(Find(scene.assets, "sparkle"), RenderSpace::Canvas, {330, y}, {80, 80}, white));
  }
  // Stars, ticks and small badges fill out the fifty elements.
  while (items.size() < 550) {
    const size_t k = items.size() % 3;
    const Vec2 at{rng.Range(150, 930), rng.Range(1500, 1800)};
    if (k == 0)
      items.push_back(
          Picture(Find(scene.assets, "recipe_tick"), RenderSpace::Canvas, at, {60, 60}, white));
    else if (k == 1)
      items.push_back(Box(at, {90, 40}, {1, 0.78f, 0.34f, 1}));
    else
      items.push_back(Label(engine::Str("+", items.size() % 97), at, {90, 40}, 30));
  }
}

void BuildScene(Scene& scene) {
  engine::InstallSpriteFinder(scene.assets, HEELWELL_TEST_CONTENT_DIR);
  Lcg rng;
  AddWorldItems(scene, rng);
  AddInterfaceItems(scene, rng);
}

std::unique_ptr<backend::Platform> Headless(bool throughSdlRenderer = false) {
  backend::PlatformOptions options;
  options.headless = true;
  options.headlessThroughSdlRenderer = throughSdlRenderer;
  options.width = 540;
  options.height = 960;
  return backend::Platform::Create(options);
}

// Arg: 0 the whole scene, 1 the world only, 2 the interface only, 3 the background only.
void BM_HeadlessSoftwareFrame(benchmark::State& state) {
  Scene scene;
  BuildScene(scene);
  auto& items = scene.list.items;
  if (state.range(0) == 1) items.resize(500);
  if (state.range(0) == 2) items.erase(items.begin(), items.begin() + 500);
  if (state.range(0) == 3) items.resize(1);
  // The world's drawn area in pixels: the overdraw the frame has to blend.
  double worldPixels = 0;
  for (const RenderItem& i : items)
    if (i.space == RenderSpace::World) worldPixels += i.size.x * i.size.y * 96 * 96;
  state.counters["world_pixels"] = worldPixels;
  auto platform = Headless();
  platform->Render(scene.list);  // the first frame rasterises every picture at its size
  const size_t warm = platform->rasterizations();
  for (auto _ : state) platform->Render(scene.list);
  state.counters["items"] = static_cast<double>(scene.list.items.size());
  state.counters["rasterizations_first_frame"] = static_cast<double>(warm);
  state.counters["rasterizations_after"] = static_cast<double>(platform->rasterizations() - warm);
  state.counters["text_renders"] = static_cast<double>(platform->textRenders());
  if (const char* shot = std::getenv("HEELWELL_BENCH_SCREENSHOT")) platform->SaveScreenshot(shot);
}
BENCHMARK(BM_HeadlessSoftwareFrame)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// The same frame through SDL's own software renderer (the window's drawing code), for comparison.
void BM_SdlSoftwareRendererFrame(benchmark::State& state) {
  Scene scene;
  BuildScene(scene);
  auto platform = Headless(true);
  platform->Render(scene.list);
  const size_t warm = platform->rasterizations();
  for (auto _ : state) platform->Render(scene.list);
  state.counters["rasterizations_after"] = static_cast<double>(platform->rasterizations() - warm);
}
BENCHMARK(BM_SdlSoftwareRendererFrame)->Unit(benchmark::kMillisecond);

// The same scene from a cold start: every picture and label made once.
void BM_FirstFrame(benchmark::State& state) {
  Scene scene;
  BuildScene(scene);
  size_t rasterizations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto platform = Headless();
    state.ResumeTiming();
    platform->Render(scene.list);
    rasterizations = platform->rasterizations();
  }
  state.counters["rasterizations"] = static_cast<double>(rasterizations);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
