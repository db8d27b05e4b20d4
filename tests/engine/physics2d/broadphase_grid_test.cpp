#include "engine/physics2d/broadphase_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "engine/physics2d/shape2d.hpp"
#include "engine/util/random.hpp"

namespace heelwell::engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Scenes of random boxes, moved and removed at random; every query must visit each body whose
// bounds touch the query's (edges included) exactly once, whatever the sizes and coordinates.
struct Scale {
  const char* name;
  float spread;  // bodies and queries lie within +-spread
  float minSize, maxSize;
};

void PrintTo(const Scale& s, std::ostream* os) {
  *os << s.name;
}

class GridScaleTest : public ::testing::TestWithParam<Scale> {};

TEST_P(GridScaleTest, QueriesVisitEveryTouchingBodyOnce) {
  const Scale& s = GetParam();
  Random random(11);
  auto randomRect = [&] {
    const float w = random.Range(s.minSize, s.maxSize), h = random.Range(s.minSize, s.maxSize);
    return Rect{random.Range(-s.spread, s.spread), random.Range(-s.spread, s.spread), w, h};
  };
  BroadphaseGrid grid;
  std::map<uint32_t, Rect> placed;
  for (uint32_t id = 0; id < 400; ++id) {
    placed[id] = randomRect();
    grid.Place(id, placed[id]);
  }
  for (int round = 0; round < 200; ++round) {
    const auto id = static_cast<uint32_t>(random.Range(0, 400));
    if (random.Range(0, 4) == 0) {
      grid.Remove(id);
      placed.erase(id);
    } else {
      // Half the moves are small, so a body often stays in its cell.
      Rect r = random.Range(0, 2) ? randomRect() : placed.count(id) ? placed[id] : randomRect();
      r.x += random.Range(-s.maxSize, s.maxSize) * 0.01f;
      placed[id] = r;
      grid.Place(id, r);
    }
    // Queries sized like the bodies, and queries that share an edge with a body exactly.
    Rect q = randomRect();
    if (round % 3 == 0 && !placed.empty()) {
      const Rect& b = placed.begin()->second;
      q = {b.x + b.width, b.y, s.minSize, s.minSize};
    }
    std::map<uint32_t, int> visits;
    ASSERT_TRUE(grid.Query(q, 1u << 20, [&](uint32_t v) { ++visits[v]; }));
    for (const auto& [v, n] : visits) ASSERT_EQ(n, 1) << "body " << v << " visited twice";
    for (const auto& [b, r] : placed) {
      if (BoundsOverlap(q, r)) {
        ASSERT_EQ(visits.count(b), 1u) << "round " << round << " body " << b;
      }
    }
    for (const auto& [v, n] : visits) ASSERT_EQ(placed.count(v), 1u) << "removed body " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, GridScaleTest,
    ::testing::Values(Scale{"GameSized", 10, 0.05f, 2.5f}, Scale{"PointsAndSlivers", 10, 0, 0.001f},
                      // Bodies of one size crowding a small area, as a scene's targets do: their
                      // cells become an array, with the bodies placed beyond it in the table.
                      Scale{"Crowded", 10, 0.5f, 0.9f},
                      // Far from the origin, small sizes round to whole steps of the coordinates.
                      Scale{"TinyBodiesFarOut", 3e7f, 0, 4},
                      Scale{"HugeAmongSmall", 1e4f, 0.1f, 5e3f}),
    [](const ::testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });

TEST(BroadphaseGridTest, BodiesWithoutFiniteBoundsMeetEveryQuery) {
  BroadphaseGrid grid;
  grid.Place(0, {0, 0, 1, 1});
  grid.Place(1, {-kInf, 0, kInf, 1});
  grid.Place(2, {std::nanf(""), 0, 1, 1});
  std::vector<uint32_t> seen;
  ASSERT_TRUE(grid.Query({100, 100, 1, 1}, 64, [&](uint32_t id) { seen.push_back(id); }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));

  grid.Place(1, {100, 100, 1, 1});  // bounded again: a body of the grid like any other
  grid.Remove(2);
  seen.clear();
  ASSERT_TRUE(grid.Query({100, 100, 1, 1}, 64, [&](uint32_t id) { seen.push_back(id); }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{1}));
}

TEST(BroadphaseGridTest, QueriesTooLargeOrUnboundedAreLeftToTheCaller) {
  BroadphaseGrid grid;
  grid.Place(0, {0, 0, 1, 1});
  int visits = 0;
  auto count = [&](uint32_t) { ++visits; };
  EXPECT_FALSE(grid.Query({-1e4f, -1e4f, 2e4f, 2e4f}, 1000, count));
  EXPECT_FALSE(grid.Query({0, 0, kInf, 1}, 1000, count));
  EXPECT_EQ(visits, 0);
  EXPECT_TRUE(grid.Query({-1e4f, -1e4f, 2e4f, 2e4f}, 1u << 30, count));
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace heelwell::engine
