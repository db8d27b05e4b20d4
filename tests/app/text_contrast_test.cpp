// Every text reads against what is drawn behind it: on every screen (each scene as it runs, and
// each of its panels shown over it), in every language, the drawn glyphs of each label stand out
// from the pixels drawn beneath them by a contrast ratio of 4.5:1 at least. Measured on drawn
// pixels: each frame is drawn once with the label and once without it; the pixels the label
// changed are its glyphs, the frame without it gives what is behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.hpp"
#include "app/startup/launch_plan.hpp"
#include "backend/images/image.hpp"
#include "backend/platform.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/ui/widgets.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/state/settings_keys.hpp"
#include "support/headless_game.hpp"

namespace heelwell::app {
namespace {

constexpr double kMinContrast = 4.5;
// A label passes when this share of its glyph pixels meets the ratio (the rest: the soft edges of
// letters over pictures).
constexpr double kGlyphShare = 0.9;

double Linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) {
  return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}
double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class TextContrast : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    AppOptions options;
    options.language = GetParam();
    game_ = std::make_unique<heelwell::testing::HeadlessGame>(AutoplayGameOptions(options));
    ASSERT_TRUE(game_->made()) << game_->error();
  }

  backend::Image Draw(const engine::RenderList& list) {
    (*game_)->platform().Render(list);
    std::optional<backend::Image> shot = (*game_)->platform().CaptureFrame();
    return shot ? *shot : backend::Image{};
  }

  // Checks every label drawn in the current frame (only those of `panel` when given: what lies
  // under a panel's dimmed backdrop is not there to be read); `where` names the screen.
  void CheckFrame(const std::string& where, const engine::GameObject* panel = nullptr) {
    (*game_)->Frame(false, 0.0f);
    const engine::RenderList list = (*game_)->world().GetSystem<engine::RenderSystem>()->list();
    const backend::Image full = Draw(list);
    for (size_t i = 0; i < list.items.size(); ++i) {
      const engine::RenderItem& item = list.items[i];
      if (item.kind != engine::RenderItem::Kind::Text || item.color.a <= 0) continue;
      if (panel && !(item.source && item.source->IsDescendantOf(*panel))) continue;
      engine::RenderList without = list;
      without.items.erase(without.items.begin() + static_cast<std::ptrdiff_t>(i));
      const backend::Image behind = Draw(without);
      ASSERT_EQ(full.rgba.size(), behind.rgba.size());
      const double text = Luminance(item.color.r, item.color.g, item.color.b);
      int glyphs = 0, readable = 0;
      for (size_t p = 0; p + 3 < full.rgba.size(); p += 4) {
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff += std::abs(full.rgba[p + c] - behind.rgba[p + c]);
        if (diff < 60) continue;  // not a glyph's core
        ++glyphs;
        const double a = item.color.a;
        auto mix = [&](int c) {
          return a * (c == 0   ? item.color.r
                      : c == 1 ? item.color.g
                               : item.color.b) +
                 (1 - a) * behind.rgba[p + c] / 255.0;
        };
        const double drawn = a >= 1 ? text : Luminance(mix(0), mix(1), mix(2));
        const double back = Luminance(behind.rgba[p] / 255.0, behind.rgba[p + 1] / 255.0,
                                      behind.rgba[p + 2] / 255.0);
        if (Contrast(drawn, back) >= kMinContrast) ++readable;
      }
      if (glyphs < 20) continue;  // covered by what is drawn over it, or too small to judge
      ++checked_;
      EXPECT_GE(readable, kGlyphShare * glyphs)
          << where << ": \"" << item.text << "\" ("
          << (item.source ? item.source->Path() : std::string("?")) << "): only " << readable
          << " of " << glyphs << " glyph pixels reach " << kMinContrast << ":1";
    }
  }

  // The scene as it runs, then each of its inactive panels with texts shown over it alone.
  void CheckScene(const std::string& name) {
    CheckFrame(name);
    std::vector<engine::GameObject*> panels;
    for (engine::GameObject* root : (*game_)->world().RootObjects())
      for (engine::GameObject* child : root->children())
        if (!child->activeSelf() && !child->GetComponentsInChildren<engine::Text>(true).empty())
          panels.push_back(child);
    for (engine::GameObject* panel : panels) {
      panel->SetActive(true);
      // Labels the game fills in as the panel opens (a name, a number) are given a sample text.
      std::vector<engine::Text*> filled;
      for (engine::Text* text : panel->GetComponentsInChildren<engine::Text>())
        if (text->text.empty()) {
          text->text = "Sample 123";
          filled.push_back(text);
        }
      CheckFrame(name + " with " + panel->Path(), panel);
      for (engine::Text* text : filled) text->text.clear();
      panel->SetActive(false);
    }
  }

  void Load(int buildIndex) {
    (*game_)->world().scenes().LoadScene(buildIndex);
    for (int i = 0; i < 30; ++i) (*game_)->Frame();
  }

  std::unique_ptr<heelwell::testing::HeadlessGame> game_;
  int checked_ = 0;
};

TEST_P(TextContrast, EveryLabelOfEveryScreenStandsOutFromWhatIsBehindIt) {
  (*game_)->store().SetInt(game::keys::kSelectedLevel, 0);
  for (int i = 0; i < 10; ++i) (*game_)->Frame();
  CheckScene("the splash");
  Load(1);
  CheckScene("the menu");
  Load(2);
  CheckScene("a level");
  ASSERT_NE(game::GameManager::instance.Get(), nullptr);
  game::GameManager::instance->currentTime = 5;  // the clock's figures turn red
  (*game_)->Frame();
  CheckFrame("a level with the time running low");
  Load(3);
  CheckScene("the exit");
  EXPECT_GT(checked_, 40) << "the screens' labels were not found";
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextContrast, ::testing::Values("en", "de", "es"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace heelwell::app
