// Notices as the player meets them in the game running headless: the one a locked level raises
// leaves the level selection's Home button in sight, and the mute key inside a level, where there
// is no sound button, says what it did.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/content/string_tables.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "game/menus/main_menu_manager.hpp"
#include "game/notices/notice_overlay.hpp"
#include "support/headless_game.hpp"
#include "support/player_hands.hpp"
#include "support/scratch_dir.hpp"

namespace heelwell::app {
namespace {

using engine::Rect;
using engine::RenderItem;
using testing::RectOf;

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

const engine::RenderList& List(GameRuntime& game) {
  return game.world().GetSystem<engine::RenderSystem>()->list();
}

// The notice's pill as drawn this frame: the overlay picture under the notice's text.
std::optional<Rect> NoticeDrawn(GameRuntime& game, const std::string& text) {
  const engine::RenderList& list = List(game);
  for (size_t i = 1; i < list.items.size(); ++i)
    if (list.items[i].space == engine::RenderSpace::Overlay && list.items[i].text == text)
      return RectOf(list.items[i - 1]);
  return std::nullopt;
}

TEST(NoticesInPlay, TheLockedLevelNoticeLeavesTheHomeButtonInSight) {
  heelwell::testing::HeadlessGame game;
  ASSERT_TRUE(game.made()) << game.error();
  ASSERT_TRUE(heelwell::testing::TapButton(game.game(), "SplashManager", "Tapped"));
  ASSERT_TRUE(heelwell::testing::TapButton(game.game(), "MainMenuManager", "PlayButton"));
  for (int i = 0; i < 30; ++i) game->Frame();
  // Level 5 is locked on a first start: its button answers with the notice.
  const std::optional<engine::Vec2> locked =
      ButtonPixel(game.game(), "MainMenuManager", "SelectLevel", 4);
  ASSERT_TRUE(locked.has_value());
  engine::PointerInput& pointer = game->world().pointer();
  pointer.screenPosition = *locked;
  pointer.down = true;
  game->Frame();
  pointer.down = false;
  game->Frame();
  game->Frame(/*draw=*/true);
  const std::string text = game::NoticeOverlay::Install(game->world()).Current();
  ASSERT_FALSE(text.empty()) << "the locked level raised no notice";
  const std::optional<Rect> pill = NoticeDrawn(game.game(), text);
  ASSERT_TRUE(pill.has_value());

  const game::MainMenuManager* menu = game::MainMenuManager::instance.Get();
  ASSERT_NE(menu, nullptr);
  int buttons = 0;
  for (const RenderItem& item : List(game.game()).items) {
    if (item.space != engine::RenderSpace::Canvas || !item.source) continue;
    const auto* button = item.source->GetComponent<engine::Button>();
    if (!button || !button->isActiveAndEnabled()) continue;
    ++buttons;
    EXPECT_FALSE(Overlap(*pill, RectOf(item))) << "the notice hides " << item.source->Path();
  }
  EXPECT_GT(buttons, 10) << "the level selection's buttons were not drawn";
  // And the Home button, seen, takes the tap at once.
  EXPECT_TRUE(heelwell::testing::TapButton(game.game(), "MainMenuManager", "GotoMenu", 1));
}

TEST(NoticesInPlay, TheMuteKeyInALevelSaysWhatItDid) {
  heelwell::testing::ScratchDir dir("heelwell-mute-notice");
  std::string error;
  std::unique_ptr<GameRuntime> game = heelwell::testing::GameInLevel(dir.path(), 0, &error);
  ASSERT_NE(game, nullptr) << error;
  const engine::StringTables& strings = game->world().content().strings();
  for (const char* key : {"notice.sound_off", "notice.sound_on"}) {
    game->ApplyKey("M");
    game->Frame(/*draw=*/true);
    EXPECT_TRUE(NoticeDrawn(*game, strings.Get(key)).has_value()) << key << " not shown";
  }
}

}  // namespace
}  // namespace heelwell::app
