// The top-of-foot view in the game's own gameplay scene: the patient the player chose sits behind
// the front foot as behind the sole, with a trouser cuff over the ankle, so the foot is no longer
// cut off in mid-air.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/sprite.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/test_world.hpp"

namespace heelwell::game {
namespace {

using engine::RenderItem;

// The gameplay scene is loaded for a stored level and patient, and the render list is then
// searched for what ended up on screen. Patients are recognised by picture name, "body_" or
// "cuff_" plus an entry of this table, whose index is also the value stored as the selected
// character. One level reaches the front view by a switch during play and the other starts in it;
// both must end with the same layering of body, foot and cuff.
const char* const kPatients[] = {"rosa", "omar", "lin", "theo"};

struct ViewCase {
  int level;
  bool switchesLater;  // the sole first, then the turn to the front
};

class FrontView : public ::testing::TestWithParam<std::tuple<ViewCase, int>>,
                  public heelwell::testing::TestWorld {
 protected:
  // The world item drawn with this picture, if any.
  std::optional<RenderItem> Drawn(const std::string& sprite) {
    // The first match is returned as a copy, so it does not depend on the list staying unchanged.
    for (const RenderItem& item : renderList().items)
      if (item.space == engine::RenderSpace::World && item.sprite && item.sprite->name() == sprite)
        return item;
    return std::nullopt;
  }
  int Bodies() {
    int n = 0;
    // This counts patients, not items: two items with the same body picture would still add one.
    for (const char* p : kPatients) n += Drawn(std::string("body_") + p).has_value();
    return n;
  }
};

TEST_P(FrontView, SeatsTheChosenPatientBehindTheFrontFoot) {
  const auto [view, character] = GetParam();
  const std::string patient = kPatients[character];
  // Both choices are stored before the scene loads, so that the level controller can find them
  // when it starts.
  store().SetInt(keys::kSelectedLevel, view.level);
  store().SetInt(keys::kSelectedCharacter, character);
  world().scenes().LoadScene(2);
  Step(2);
  GameManager* gm = GameManager::instance.Get();
  ASSERT_NE(gm, nullptr);
  if (view.switchesLater) {
    // Without this check, a level that already began on the front would make the switch below
    // prove nothing.
    ASSERT_FALSE(gm->switchedToFrontFoot);
    EXPECT_TRUE(Drawn("body_" + patient)) << "the sole view's patient";
    EXPECT_FALSE(Drawn("cuff_" + patient)) << "no cuff over the sole";
    gm->SwitchToFrontFoot();
    Step();
  }
  ASSERT_TRUE(gm->switchedToFrontFoot);
  const std::optional<RenderItem> body = Drawn("body_" + patient);
  const std::optional<RenderItem> cuff = Drawn("cuff_" + patient);
  std::optional<RenderItem> foot;
  // The foot is found by its source object, since its picture name is not tied to the patient.
  for (const RenderItem& item : renderList().items)
    if (item.source == gm->FrontFoot.Get()) foot = item;
  ASSERT_TRUE(foot) << "the front foot is shown";
  ASSERT_TRUE(body) << "no patient behind the front foot";
  EXPECT_EQ(Bodies(), 1) << "only the chosen patient";
  EXPECT_LT(body->sortingOrder, foot->sortingOrder) << "the patient sits behind the foot";
  ASSERT_TRUE(cuff);
  EXPECT_GT(cuff->sortingOrder, foot->sortingOrder) << "the cuff lies over the ankle";
  // The ankle is the foot's edge with the smaller y. With a foot centred at 0 and 4 high it lies
  // at -2, and the cuff has to reach past it on both sides.
  const float ankle = foot->center.y - foot->size.y / 2;
  EXPECT_LT(cuff->center.y - cuff->size.y / 2, ankle) << "the cuff covers the ankle's edge";
  EXPECT_GT(cuff->center.y + cuff->size.y / 2, ankle);
  EXPECT_LT(std::abs(cuff->center.x - foot->center.x), 0.3f);
}

// Two views times four patients give eight tests. Range(0, 4) stops before 4 and has to stay in
// step with the length of kPatients.
INSTANTIATE_TEST_SUITE_P(Levels, FrontView,
                         ::testing::Combine(::testing::Values(ViewCase{3, true},
                                                              ViewCase{4, false}),
                                            ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return "Level" + std::to_string(std::get<0>(info.param).level) + "_" +
                                  kPatients[std::get<1>(info.param)];
                         });

}  // namespace
}  // namespace heelwell::game
