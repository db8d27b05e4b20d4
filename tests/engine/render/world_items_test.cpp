#include "engine/render/world_items.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/util/random.hpp"

namespace heelwell::engine {
namespace {

// What one renderer adds in a frame: its order, depth, whether it shows, and a text or none.
struct Added {
  int order = 0;
  float depth = 0;
  bool shown = true;
  std::string text;
  int id = 0;  // who added it, carried in fillAmount so that the item can be told apart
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
    item.fillAmount = static_cast<float>(a.id);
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
    ASSERT_EQ(item.fillAmount, static_cast<float>(want.id))
        << "frame " << frameNumber << " at " << r;
    // A place that held a text item in an earlier frame carries no stale text.
    ASSERT_EQ(item.text, want.text) << "frame " << frameNumber << " at " << r;
    ASSERT_EQ(item.sortingOrder, want.order);
    ASSERT_EQ(item.space, RenderSpace::World);
    ASSERT_GT(item.color.a, 0);
  }
}

// Frame after frame the items come out as a fresh stable sort would put them, with their own
// texts, whatever changed: nothing, a few orders and depths, all of them, items appearing and
// going (more items than last frame, fewer), items that add themselves but show nothing, texts
// coming and going.
TEST(WorldItemsTest, EveryFrameInTheOrderAFreshSortGivesWithItsOwnTexts) {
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
    a.id = nextId++;
    return a;
  };
  for (int i = 0; i < 60; ++i) frame.push_back(make());
  for (int f = 0; f < 80; ++f) {
    const int kind = f % 8;
    if (kind == 1 || kind == 5) {  // a few change
      for (int k = 0; k < 3; ++k) {
        Added& a = frame[static_cast<size_t>(random.Range(0, static_cast<int>(frame.size())))];
        a.order = random.Range(-2, 3);
        a.shown = !a.shown || random.Value01() < 0.5f;
        a.text = a.text.empty() ? "now with text" : "";
      }
    } else if (kind == 2) {  // some appear, at places in between
      for (int k = 0; k < 4; ++k)
        frame.insert(frame.begin() + random.Range(0, static_cast<int>(frame.size()) + 1), make());
    } else if (kind == 4) {  // some go
      for (int k = 0; k < 5 && frame.size() > 1; ++k)
        frame.erase(frame.begin() + random.Range(0, static_cast<int>(frame.size())));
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
