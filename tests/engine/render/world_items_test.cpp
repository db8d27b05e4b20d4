#include "engine/render/world_items.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/util/random.hpp"

namespace heelwell::engine {
namespace {

// What one renderer adds in a frame: its order, depth, whether it shows, a text or none, and a
// fill (the plain 1 or another).
struct Added {
  int order = 0;
  float depth = 0;
  bool shown = true;
  std::string text;
  int id = 0;  // who added it, carried in the item's centre so that the item can be told apart
  float fill = 1;
};

// One frame through WorldItems into `items` (which may hold anything from before), as the render
// system runs it: each item added, filled, and left transparent when it shows nothing.
size_t RunFrame(WorldItems& world, std::vector<RenderItem>& items, size_t base,
                const std::vector<Added>& frame) {
  world.Begin(items, base, {1080, 1920});
  for (const Added& a : frame) {
    RenderItem& item = world.Add();
    item.sortingOrder = a.order;
    item.depth = a.depth;
    item.center.x = static_cast<float>(a.id);
    item.fillAmount = a.fill;
    if (!a.text.empty()) item.text = a.text;
    if (!a.shown) item.color.a = 0;
  }
  return world.Finish();
}

// The drawing order a fresh stable sort gives: by order, then farther (larger depth) first.
std::vector<const Added*> Expected(const std::vector<Added>& frame) {
  std::vector<const Added*> shown;
  for (const Added& a : frame)
    if (a.shown) shown.push_back(&a);
  std::stable_sort(shown.begin(), shown.end(), [](const Added* a, const Added* b) {
    return a->order != b->order ? a->order < b->order : a->depth > b->depth;
  });
  return shown;
}

void ExpectDrawn(const std::vector<RenderItem>& items, size_t base, size_t count,
                 const std::vector<Added>& frame, int frameNumber) {
  const std::vector<const Added*> expected = Expected(frame);
  ASSERT_EQ(count, expected.size()) << "frame " << frameNumber;
  for (size_t r = 0; r < count; ++r) {
    const RenderItem& item = items[base + r];
    const Added& want = *expected[r];
    ASSERT_EQ(item.center.x, static_cast<float>(want.id)) << "frame " << frameNumber << " at " << r;
    // A place that held a text or a fill in an earlier frame carries none of it over.
    ASSERT_EQ(item.text, want.text) << "frame " << frameNumber << " at " << r;
    ASSERT_EQ(item.fillAmount, want.fill) << "frame " << frameNumber << " at " << r;
    ASSERT_EQ(item.sortingOrder, want.order);
    ASSERT_EQ(item.space, RenderSpace::World);
    ASSERT_GT(item.color.a, 0);
  }
}

// Frame after frame the items come out as a fresh stable sort would put them, with their own
// texts and fills, whatever changed: nothing, a few orders and depths, all of them, items
// appearing and going (more items than last frame, fewer), items that add themselves but show
// nothing, texts and fills coming and going. Both in a small list and in one larger than a core's
// own cache.
TEST(WorldItemsTest, EveryFrameInTheOrderAFreshSortGivesWithItsOwnTextsAndFills) {
  for (const size_t size : {size_t{60}, size_t{20000}}) {
    SCOPED_TRACE(size);
    Random random(11);
    WorldItems world;
    std::vector<RenderItem> items(3);
    items[0].text = "before the world's items";
    items[1].text = "left from an earlier frame";
    constexpr size_t kBase = 1;
    std::vector<Added> frame;
    int nextId = 1;
    auto make = [&] {
      Added a;
      a.order = random.Range(-2, 3);
      a.depth = static_cast<float>(random.Range(-1, 3));
      a.shown = random.Value01() > 0.1f;
      if (random.Value01() < 0.2f) a.text = "label " + std::to_string(nextId);
      if (random.Value01() < 0.2f) a.fill = 0.5f;
      a.id = nextId++;
      return a;
    };
    for (size_t i = 0; i < size; ++i) frame.push_back(make());
    const int changed = std::max(3, static_cast<int>(size / 20));
    for (int f = 0; f < 40; ++f) {
      const int kind = f % 8;
      if (kind == 1 || kind == 5) {  // a few change
        for (int k = 0; k < changed; ++k) {
          Added& a = frame[static_cast<size_t>(random.Range(0, static_cast<int>(frame.size())))];
          a.order = random.Range(-2, 3);
          a.shown = !a.shown || random.Value01() < 0.5f;
          a.text = a.text.empty() ? "now with text" : "";
          a.fill = a.fill == 1 ? 0.25f : 1;
        }
      } else if (kind == 2) {  // some appear, at places in between
        for (int k = 0; k < 4; ++k)
          frame.insert(frame.begin() + random.Range(0, static_cast<int>(frame.size()) + 1), make());
      } else if (kind == 4) {  // some go
        for (int k = 0; k < 5 && frame.size() > 1; ++k)
          frame.erase(frame.begin() + random.Range(0, static_cast<int>(frame.size())));
      } else if (kind == 6) {  // each moves within its place, as a sprite that sways
        for (Added& a : frame) a.id += 100000;
      } else if (kind == 7) {  // everything changes
        for (Added& a : frame) {
          const int id = a.id;
          a = make();
          a.id = id;
        }
      }  // otherwise nothing changes
      const size_t count = RunFrame(world, items, kBase, frame);
      ExpectDrawn(items, kBase, count, frame, f);
      EXPECT_EQ(items[0].text, "before the world's items");
    }
  }
}

TEST(WorldItemsTest, AnItemThatShowsNothingLeavesItsPlaceToTheNext) {
  WorldItems world;
  std::vector<RenderItem> items;
  const std::vector<Added> frame = {
      {.order = 1, .id = 1}, {.shown = false, .text = "hidden", .id = 2}, {.order = 0, .id = 3}};
  for (int f = 0; f < 3; ++f) {
    const size_t count = RunFrame(world, items, 0, frame);
    ExpectDrawn(items, 0, count, frame, f);
  }
}

}  // namespace
}  // namespace heelwell::engine
