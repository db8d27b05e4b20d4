// Stars for a completed level by the share of its time left, and the best kept per level.
#include "game/levelplay/level_stars.hpp"

#include <gtest/gtest.h>

#include "engine/store/memory_store.hpp"

namespace heelwell::game {
namespace {

TEST(LevelStarsTest, TheShareOfTheTimeLeftGivesOneToThreeStars) {
  struct Case {
    float left;
    int levelSeconds;
    int stars;
  };
  const Case cases[] = {
      {60, 60, 3},
      {30, 60, 3},
      {29.99f, 60, 2},
      {15, 60, 2},
      {14.99f, 60, 1},
      {0.01f, 60, 1},
      {0, 60, 1},
      {-0.5f, 60, 1},
      {120, 60, 3},  // a minute bought on top of
                     // the level's own
      {45, 90, 3},
      {44.9f, 90, 2},
      {22.5f, 90, 2},
      {22.4f, 90, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StarsFor(c.left, c.levelSeconds), c.stars) << c.left << " s of " << c.levelSeconds;
}

TEST(LevelStarsTest, EachLevelKeepsItsBestResultAndNothingElse) {
  engine::MemoryStore store;
  EXPECT_EQ(BestStars(store, 4), 0) << "never finished";
  EXPECT_EQ(RecordStars(store, 4, 2), 2);
  EXPECT_EQ(RecordStars(store, 4, 1), 2) << "a worse replay keeps the best";
  EXPECT_EQ(RecordStars(store, 4, 3), 3);
  EXPECT_EQ(BestStars(store, 4), 3);
  EXPECT_EQ(BestStars(store, 5), 0) << "another level is not touched";
  store.SetInt(BestStarsKey(6), 99);  // a damaged value never shows more than three
  EXPECT_EQ(BestStars(store, 6), 3);
}

TEST(LevelStarsTest, StarsAreWrittenFilledThenEmpty) {
  EXPECT_EQ(StarsText(0), "");
  EXPECT_EQ(StarsText(1), "\u2605\u2606\u2606");
  EXPECT_EQ(StarsText(3), "\u2605\u2605\u2605");
}

}  // namespace
}  // namespace heelwell::game
