// Every text the player reads fits its box in every language: measured with the font and the
// wrapping the frames draw with, on every screen (the scenes with all their panels, the ad
// manager's panels, the level number and the notices the game raises), no label is taller than
// its rectangle and no word is wider than it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backend/platform.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/language.hpp"
#include "engine/ui/widgets.hpp"
#include "game/notices/notice_overlay.hpp"
#include "support/object_tree.hpp"
#include "support/test_world.hpp"

namespace heelwell::app {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vec2;

constexpr Vec2 kCanvas{1080, 1920};

// The screens: every scene of the build and the template that holds the ad manager's panels.
const char* const kScreenFiles[] = {"scenes/splash.json", "scenes/menu.json",
                                    "scenes/gameplay.json", "scenes/exit.json",
                                    "templates/ads/ads_manager.json"};

class TextsFit : public ::testing::TestWithParam<std::string>, public heelwell::testing::TestWorld {
 protected:
  void SetUp() override {
    backend::PlatformOptions options;
    options.headless = true;
    std::string error;
    platform_ = backend::Platform::Create(options, &error);
    ASSERT_TRUE(platform_) << error;
    ASSERT_TRUE(platform_->hasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed";
    ASSERT_TRUE(engine::UseLanguage(world(), GetParam()));
  }

  // Why `text` at `fontSize` canvas pixels does not fit `box` (canvas pixels) in a window of the
  // scale `scale`; empty when it fits. Font sizes and wrap widths round to whole pixels as drawn.
  std::string Overflow(const std::string& text, float fontSize, const Rect& box, float scale) {
    const int width = static_cast<int>(std::lround(box.width * scale));
    const backend::TextExtent e =
        platform_->MeasureText(text, static_cast<int>(std::lround(fontSize * scale)), width);
    std::string why;
    if (e.widestWord > width)
      why += engine::Str(" a word is ", e.widestWord, " px wide in a box ", width, " px wide;");
    if (e.height > box.height * scale + 1)
      why += engine::Str(" its lines are ", e.height, " px tall in a box ", box.height * scale,
                         " px tall;");
    return why.empty() ? why
                       : engine::Str(" in a window ", std::lround(1920 * scale), " px tall:", why);
  }

  // Overflow in each window size players use, from a small phone to a large monitor.
  std::string OverflowAnywhere(const std::string& text, float fontSize, const Rect& box) {
    for (float windowHeight : {640.0f, 844.0f, 960.0f, 1280.0f, 1920.0f})
      if (std::string why = Overflow(text, fontSize, box, windowHeight / kCanvas.y); !why.empty())
        return why;
    return {};
  }

  void CheckTree(const GameObject& go, const std::string& file, int* checked) {
    for (const engine::Text* text : go.GetComponents<engine::Text>()) {
      if (text->text.empty()) continue;
      const engine::UiPlacement at = engine::CanvasLayout::PlacementOf(go, kCanvas);
      if (at.rect.width <= 0 || at.rect.height <= 0) continue;  // centred on a point, unwrapped
      ++*checked;
      const std::string why = OverflowAnywhere(text->text, text->fontSize * at.scale, at.rect);
      EXPECT_TRUE(why.empty()) << file << ": " << go.Path() << ": \"" << text->text << "\":" << why;
    }
    for (const GameObject* child : go.children()) CheckTree(*child, file, checked);
  }

  std::unique_ptr<backend::Platform> platform_;
};

TEST_P(TextsFit, EveryLabelOfEveryScreenFitsItsBox) {
  int checked = 0;
  for (const char* file : kScreenFiles) {
    std::vector<engine::ContentError> errors;
    const std::vector<GameObject*>* roots = world().content().Load(file, &errors);
    ASSERT_NE(roots, nullptr) << file << (errors.empty() ? "" : ": " + errors.front().ToString());
    for (const GameObject* root : *roots) CheckTree(*root, file, &checked);
  }
  EXPECT_GT(checked, 60) << "the screens' labels were not found";
}

TEST_P(TextsFit, TheLevelNumberAndTheNoticesFitTheirBoxes) {
  const engine::StringTables& strings = world().content().strings();
  const GameObject* pill = nullptr;
  for (const GameObject* root : *world().content().Load("scenes/gameplay.json", nullptr))
    if (!pill) pill = heelwell::testing::FindInTree(*root, "LevelPill");
  ASSERT_NE(pill, nullptr);
  const engine::UiPlacement at = engine::CanvasLayout::PlacementOf(*pill, kCanvas);
  EXPECT_EQ(
      OverflowAnywhere(strings.Format("gameplay.level_number", {"10"}), 50 * at.scale, at.rect),
      "");

  // The notice pill, with the longest values the notices take.
  const Rect notice = game::NoticeOverlay::PillRect(kCanvas);
  const Rect lines{notice.x + 40, notice.y, notice.width - 80, notice.height};
  for (const std::string& text :
       {strings.Format("notice.finish_level_first", {"10"}), strings.Get("notice.scene_failed"),
        strings.Get("notice.link_failed"),
        strings.Format("notice.screenshot_saved", {"screenshot-99999.png"})})
    EXPECT_EQ(OverflowAnywhere(text, 44, lines), "") << text;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextsFit, ::testing::Values("en", "de", "es"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace heelwell::app
