// The tool tray and every tool of the ten levels, as the game draws them headless with the
// simulated ad network's banner: nothing the player picks up lies under the banner. Each task's
// tools are brought out where they rest (also the ones a task hands over to later) and watched
// for a whole pulse, since a resting tool swells and shrinks to show it can be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/store/settings_store.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/levelplay/task_script.hpp"
#include "game/procedures/dragger.hpp"
#include "game/procedures/first_aid_script.hpp"
#include "game/state/settings_keys.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "support/curriculum.hpp"
#include "support/headless_game.hpp"

namespace heelwell::app {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::RenderItem;

// A world item's drawn rectangle in canvas pixels (y down), turned items by their bounds.
Rect CanvasRect(const RenderItem& item, const engine::RenderList& list) {
  const float perUnit = list.canvasSize.y / (2 * list.cameraHalfHeight);
  const float turn = item.rotation * 3.14159265f / 180;
  const float w = std::abs(item.size.x * std::cos(turn)) + std::abs(item.size.y * std::sin(turn));
  const float h = std::abs(item.size.x * std::sin(turn)) + std::abs(item.size.y * std::cos(turn));
  const float cx = list.canvasSize.x / 2 + (item.center.x - list.cameraCenter.x) * perUnit;
  const float cy = (list.cameraCenter.y + list.cameraHalfHeight - item.center.y) * perUnit;
  return {cx - w * perUnit / 2, cy - h * perUnit / 2, w * perUnit, h * perUnit};
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void ActivateUpTo(GameObject* go, const GameObject* root) {
  for (; go && go != root; go = go->parent()) go->SetActive(true);
}

class EachLevelsTray : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.made()) << game.error();
    // The splash makes the lasting managers (the advertising among them); then the level.
    game->Frame();
    game->store().SetInt(game::keys::kUnlockedLevels, game::LevelsOf(game->world()).count - 1);
    game->store().SetInt(game::keys::kSelectedLevel, GetParam());
    game->world().scenes().LoadScene(2);
  }
  const engine::RenderList& List() {
    return game->world().GetSystem<engine::RenderSystem>()->list();
  }
  // Everything of `task` (and the tool tray) drawn under `banner` over a pulse of the tools, with
  // the lowest edge it is drawn down to.
  std::map<std::string, float> UnderTheBanner(const GameObject* task, const Rect& banner) {
    std::map<std::string, float> found;
    const GameObject* tray = game->world().FindByName("ToolTray");
    for (int frame = 0; frame < 75; ++frame) {
      game->Frame();
      for (const RenderItem& item : List().items) {
        if (item.space != engine::RenderSpace::World || !item.source) continue;
        if (item.source != tray && !item.source->IsDescendantOf(*task)) continue;
        const Rect r = CanvasRect(item, List());
        if (!Overlap(r, banner)) continue;
        float& lowest = found[item.source->Path()];
        lowest = std::max(lowest, r.y + r.height);
      }
    }
    return found;
  }

  heelwell::testing::HeadlessGame game;
};

TEST_P(EachLevelsTray, NoToolIsDrawnUnderTheBanner) {
  // The banner as the ad overlay places it (level 8 hides it: its place stays the measure).
  game.Play(0.1);
  game::GameManager* gm = game::GameManager::instance.Get();
  ASSERT_NE(gm, nullptr);
  const bool hidden = gm->CurrentLevel()->hideBanner;
  if (!hidden) {
    ASSERT_TRUE(game.Until([&] { return !game->ads().VisibleBanners().empty(); }, 20))
        << "no banner came";
  }
  const engine::Vec2 canvas = List().canvasSize;
  const Rect banner =
      game::AdOverlay::BannerRect(services::AdSize::Banner(), services::AdPosition::Bottom, canvas,
                                  game->ads().Config().screenWidth);
  if (!hidden) {
    bool drawnThere = false;
    for (const RenderItem& item : List().items)
      if (item.space == engine::RenderSpace::Overlay && item.sprite &&
          item.sprite->name() == "ad_banner") {
        const Rect r{item.center.x - item.size.x / 2, item.center.y - item.size.y / 2, item.size.x,
                     item.size.y};
        drawnThere = std::abs(r.y - banner.y) < 1 && std::abs(r.height - banner.height) < 1;
      }
    EXPECT_TRUE(drawnThere) << "the banner is drawn where the overlay places it";
  }

  std::vector<GameObject*> tasks;
  for (const auto& t : gm->currentTasksListBackFoot) tasks.push_back(t.Get());
  for (const auto& t : gm->currentTasksListFrontFoot) tasks.push_back(t.Get());
  for (GameObject* task : tasks) {
    ASSERT_NE(task, nullptr);
    SCOPED_TRACE(task->name());
    // The task's tools where they rest, the ones handed over later included; bandages are made by
    // their spawner, at its spawn position.
    task->SetActive(true);
    if (auto* script = task->GetComponent<game::TaskScript>()) script->toolData->SetActive(true);
    std::set<const GameObject*> templates;
    for (auto* f : task->GetComponentsInChildren<game::FirstAidScript>(true)) {
      templates.insert(f->toolToSpawn.Get());
      ActivateUpTo(&f->gameObject(), task);
    }
    for (auto* d : task->GetComponentsInChildren<game::Dragger>(true)) {
      bool spawned = false;
      for (const GameObject* t : templates)
        spawned = spawned || (t && (&d->gameObject() == t || d->gameObject().IsDescendantOf(*t)));
      if (!spawned) ActivateUpTo(&d->gameObject(), task);
    }
    game.Play(0.5);  // trays that slide in are in
    for (const auto& [what, lowest] : UnderTheBanner(task, banner))
      ADD_FAILURE() << what << " is drawn down to " << lowest << ", under the banner from "
                    << banner.y;
    task->SetActive(false);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EachLevelsTray,
                         ::testing::Range(0, game::testing::ContentLevelCount()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace heelwell::app
