// The captions under the main menu's round buttons as drawn, in every language, in the game
// running headless: between two neighbours the frame keeps a stretch of background at least half
// a letter high wide, so that no two of them read as one ("Mehr SpieleDatenschutz").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/game_runtime.hpp"
#include "backend/platform.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "support/headless_game.hpp"
#include "support/object_tree.hpp"
#include "support/player_hands.hpp"

namespace heelwell::app {
namespace {

// The captions' ink (navy), as opposed to the menu's light background.
bool Ink(backend::Rgba p) {
  return std::abs(p.r - 0x22) + std::abs(p.g - 0x30) + std::abs(p.b - 0x5A) < 180;
}

AppOptions InLanguage(const std::string& language) {
  AppOptions options;
  options.language = language;
  return options;
}

class CaptionsDrawn : public ::testing::TestWithParam<std::string> {
 protected:
  heelwell::testing::HeadlessGame game{InLanguage(GetParam())};
};

TEST_P(CaptionsDrawn, NeighboursKeepApart) {
  ASSERT_TRUE(game.made()) << game.error();
  ASSERT_TRUE(game.Tap("SplashManager", "Tapped"));
  ASSERT_TRUE(game.Until(
      [&] { return ButtonPixel(game.game(), "MainMenuManager", "Privacy").has_value(); }, 10));
  game.Play(1.0);
  game->Frame(/*draw=*/true, 0.0f);
  const std::optional<backend::Image> shot = game->platform().CaptureFrame();
  ASSERT_TRUE(shot);

  // The captions, left to right, as laid out in the window.
  const engine::GameObject* panel = nullptr;
  for (const engine::GameObject* root : game->world().RootObjects())
    if (!panel) panel = heelwell::testing::FindInTree(*root, "MainPanel");
  ASSERT_NE(panel, nullptr);
  std::vector<const engine::GameObject*> captions;
  for (const char* button : {"RateButton", "MoreGamesButton", "PrivacyButton", "ExitButton"}) {
    const engine::GameObject* found = panel->FindChild(button);
    ASSERT_NE(found, nullptr) << button;
    captions.push_back(found->FindChild("Caption"));
    ASSERT_NE(captions.back(), nullptr) << button;
  }
  const float scale = static_cast<float>(game->platform().height()) / 1920.0f;
  for (size_t i = 0; i + 1 < captions.size(); ++i) {
    const engine::Rect a = heelwell::testing::WindowRectOf(game.game(), *captions[i]);
    const engine::Rect b = heelwell::testing::WindowRectOf(game.game(), *captions[i + 1]);
    const engine::Text* text = captions[i]->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    // Columns from the middle of one caption to the middle of the next: the widest stretch in
    // which no pixel of the captions' row is ink.
    int widest = 0, run = 0;
    for (int x = static_cast<int>(a.x + a.width / 2); x < static_cast<int>(b.x + b.width / 2);
         ++x) {
      bool ink = false;
      for (int y = static_cast<int>(a.y); y < static_cast<int>(a.y + a.height) && !ink; ++y)
        ink = Ink(shot->At(x, y));
      run = ink ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    const float wanted = 0.5f * text->fontSize * scale;
    EXPECT_GE(static_cast<float>(widest), wanted)
        << "\"" << text->text << "\" and \"" << captions[i + 1]->GetComponent<engine::Text>()->text
        << "\" are drawn " << widest << " px apart";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, CaptionsDrawn, ::testing::Values("en", "de", "es"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace heelwell::app
