// Every text the player reads fits its box in every language: measured with the font and the
// wrapping the frames draw with, on every screen (the scenes with all their panels, the ad
// manager's panels, the level number and the notices the game raises), no label is taller than
// its rectangle and no word is wider than it; and no two labels shown together draw over each
// other. At the normal size and with larger text, which draws each label as large as it fits, up
// to the large size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backend/platform.hpp"
#include "backend/render/text_extent.hpp"
#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/language.hpp"
#include "engine/ui/widgets.hpp"
#include "game/notices/notice_overlay.hpp"
#include "game/state/access_settings.hpp"
#include "support/object_tree.hpp"
#include "support/test_world.hpp"

namespace heelwell::app {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vec2;

constexpr Vec2 kCanvas{1080, 1920};
// The heights of the windows players use, from a small phone to a large monitor (768: a laptop's
// screen).
constexpr float kWindowHeights[] = {640, 768, 844, 960, 1280, 1920};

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

  // The pixel size `text` of `fontSize` canvas pixels is drawn at in its `box` (canvas pixels) in
  // a window of the scale `scale`: its own, or with larger text as large as it fits (as the
  // frames draw it).
  int PixelSizeAsDrawn(const std::string& text, float fontSize, const Rect& box, float scale,
                       bool grows) {
    const int authored = static_cast<int>(std::lround(fontSize * scale));
    if (textScale_ <= 1 || !grows) return authored;
    const int width = static_cast<int>(std::lround(box.width * scale));
    const int px = backend::FittedPixelSize(
        [&](int size) { return platform_->MeasureText(text, size, width); },
        static_cast<int>(std::lround(fontSize * textScale_ * scale)), authored, width,
        box.height * scale);
    ++(px > authored ? larger_ : notLarger_);
    return px;
  }

  // Why `text` at `fontSize` canvas pixels does not fit `box` (canvas pixels) in a window of the
  // scale `scale`; empty when it fits. Font sizes and wrap widths round to whole pixels as drawn.
  std::string Overflow(const std::string& text, float fontSize, const Rect& box, float scale,
                       bool grows) {
    const int width = static_cast<int>(std::lround(box.width * scale));
    const backend::TextExtent e =
        platform_->MeasureText(text, PixelSizeAsDrawn(text, fontSize, box, scale, grows), width);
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
  // `grows`: the label grows with larger text.
  std::string OverflowAnywhere(const std::string& text, float fontSize, const Rect& box,
                               bool grows = true) {
    for (float windowHeight : kWindowHeights)
      if (std::string why = Overflow(text, fontSize, box, windowHeight / kCanvas.y, grows);
          !why.empty())
        return why;
    return {};
  }

  void CheckTree(const GameObject& go, const std::string& file, int* checked) {
    for (const engine::Text* text : go.GetComponents<engine::Text>()) {
      if (text->text.empty()) continue;
      const engine::UiPlacement at = engine::CanvasLayout::PlacementOf(go, kCanvas);
      if (at.rect.width <= 0 || at.rect.height <= 0) continue;  // centred on a point, unwrapped
      ++*checked;
      const std::string why =
          OverflowAnywhere(text->text, text->fontSize * at.scale, at.rect, text->largeText);
      EXPECT_TRUE(why.empty()) << file << ": " << go.Path() << ": \"" << text->text << "\":" << why;
    }
    for (const GameObject* child : go.children()) CheckTree(*child, file, checked);
  }

  // ---- labels against each other

  // A label as drawn: its wrapped lines centred on its box's middle line, placed in the box by
  // its alignment (as the frame renderer places them), in window pixels.
  struct Drawn {
    const GameObject* go;
    std::string text;
    Rect ink;
    int pixelSize;
  };
  Drawn Place(const GameObject& go, const engine::Text& text, float scale) {
    const engine::UiPlacement at = engine::CanvasLayout::PlacementOf(go, kCanvas);
    const Rect box{at.rect.x * scale, at.rect.y * scale, at.rect.width * scale,
                   at.rect.height * scale};
    const int pixelSize =
        PixelSizeAsDrawn(text.text, text.fontSize * at.scale, at.rect, scale, text.largeText);
    const backend::TextExtent e =
        platform_->MeasureText(text.text, pixelSize, static_cast<int>(std::lround(box.width)));
    const float w = static_cast<float>(e.width), h = static_cast<float>(e.height);
    const float cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    const float left = text.alignment < 0   ? box.x
                       : text.alignment > 0 ? box.x + box.width - w
                                            : cx - w / 2;
    return {&go, text.text, {left, cy - h / 2, w, h}, pixelSize};
  }

  // The labels on screen whenever the object `go` is: those of its subtree reached through
  // objects active as authored (an inactive panel is a screen of its own, checked by itself).
  static void ShownWith(const GameObject& go, std::vector<const GameObject*>* out) {
    for (const engine::Text* text : go.GetComponents<engine::Text>())
      if (!text->text.empty()) {
        out->push_back(&go);
        break;
      }
    for (const GameObject* child : go.children())
      if (child->activeSelf()) ShownWith(*child, out);
  }

  // Under every object, the labels of different children that are shown together must not draw
  // over one another (the glyph boxes as measured, less a pixel's rounding).
  void CheckNeighbours(const GameObject& go, const std::string& file, float scale, int* pairs) {
    std::vector<std::vector<Drawn>> groups;
    for (const GameObject* child : go.children()) {
      std::vector<const GameObject*> labels;
      if (child->activeSelf()) ShownWith(*child, &labels);
      std::vector<Drawn> drawn;
      for (const GameObject* label : labels)
        drawn.push_back(Place(*label, *label->GetComponent<engine::Text>(), scale));
      groups.push_back(std::move(drawn));
    }
    for (size_t a = 0; a < groups.size(); ++a)
      for (size_t b = a + 1; b < groups.size(); ++b)
        for (const Drawn& x : groups[a])
          for (const Drawn& y : groups[b]) {
            ++*pairs;
            // Side by side, two labels need more room between them than a space between words,
            // or they read as one ("Mehr SpieleDatenschutz"); one above the other, their lines
            // may not cross.
            const float gap = 0.5f * std::max(x.pixelSize, y.pixelSize);
            const float dx =
                std::min(x.ink.x + x.ink.width, y.ink.x + y.ink.width) - std::max(x.ink.x, y.ink.x);
            const float dy = std::min(x.ink.y + x.ink.height, y.ink.y + y.ink.height) -
                             std::max(x.ink.y, y.ink.y);
            EXPECT_FALSE(dy > 1 && dx > -gap)
                << file << ", a window " << std::lround(1920 * scale) << " px tall: \"" << x.text
                << "\" (" << x.go->Path() << ") and \"" << y.text << "\" (" << y.go->Path() << ") "
                << (dx > 1 ? "overlap by " : "are apart by ") << -dx << " px, "
                << "less than " << gap << " px";
          }
    for (const GameObject* child : go.children()) CheckNeighbours(*child, file, scale, pairs);
  }

  void CheckLevelNumberAndNotices();

  std::unique_ptr<backend::Platform> platform_;
  float textScale_ = 1;
  int larger_ = 0, notLarger_ = 0;  // labels drawn larger than their own size, and not
};

const float kTextScales[] = {1, game::access::kLargeTextScale};

TEST_P(TextsFit, EveryLabelOfEveryScreenFitsItsBox) {
  for (float textScale : kTextScales) {
    SCOPED_TRACE(engine::Str("text scale ", textScale));
    textScale_ = textScale;
    int checked = 0;
    for (const char* file : kScreenFiles) {
      std::vector<engine::ContentError> errors;
      const std::vector<GameObject*>* roots = world().content().Load(file, &errors);
      ASSERT_NE(roots, nullptr) << file << (errors.empty() ? "" : ": " + errors.front().ToString());
      for (const GameObject* root : *roots) CheckTree(*root, file, &checked);
    }
    EXPECT_GT(checked, 60) << "the screens' labels were not found";
  }
  // Larger text is larger: most labels in most window sizes have room to grow.
  EXPECT_GT(larger_, 2 * notLarger_) << larger_ << " drawn larger, " << notLarger_ << " not";
}

TEST_P(TextsFit, NoTwoLabelsShownTogetherDrawOverEachOther) {
  for (float textScale : kTextScales) {
    SCOPED_TRACE(engine::Str("text scale ", textScale));
    textScale_ = textScale;
    int pairs = 0;
    for (const char* file : kScreenFiles) {
      const std::vector<GameObject*>* roots = world().content().Load(file, nullptr);
      ASSERT_NE(roots, nullptr) << file;
      for (float windowHeight : kWindowHeights)
        for (const GameObject* root : *roots)
          CheckNeighbours(*root, file, windowHeight / kCanvas.y, &pairs);
    }
    EXPECT_GT(pairs, 200) << "the screens' labels were not paired";
  }
}

// A panel that dims the screen under it (the loading panels, the dialogs) lets that screen show
// through: each of its labels lies on a picture of its own drawn before it (a card, a ribbon, a
// button), never straight on the dimmed screen, where it would run over the labels beneath.
TEST_P(TextsFit, TheLabelsOfADimmingPanelLieOnItsPictures) {
  int panels = 0;
  for (const char* file : kScreenFiles) {
    const std::vector<GameObject*>* roots = world().content().Load(file, nullptr);
    ASSERT_NE(roots, nullptr) << file;
    std::vector<const GameObject*> all;
    std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
      all.push_back(&go);
      for (const GameObject* child : go.children()) walk(*child);
    };
    for (const GameObject* root : *roots) walk(*root);
    for (const GameObject* panel : all) {
      const engine::Image* dim = panel->GetComponent<engine::Image>();
      if (!dim || !dim->sprite ||
          (dim->sprite->name() != "overlay_dim" && dim->sprite->name() != "overlay_loading"))
        continue;
      ++panels;
      // The panel's pictures and labels in the order they are drawn.
      std::vector<Rect> pictures;
      std::function<void(const GameObject&)> look = [&](const GameObject& go) {
        if (const engine::Image* image = go.GetComponent<engine::Image>(); image && image != dim)
          pictures.push_back(engine::CanvasLayout::PlacementOf(go, kCanvas).rect);
        if (const engine::Text* text = go.GetComponent<engine::Text>();
            text && !text->text.empty()) {
          const Rect ink = Place(go, *text, 1.0f).ink;
          bool onPicture = false;
          for (const Rect& p : pictures)
            onPicture = onPicture || (ink.x >= p.x - 2 && ink.y >= p.y - 2 &&
                                      ink.x + ink.width <= p.x + p.width + 2 &&
                                      ink.y + ink.height <= p.y + p.height + 2);
          EXPECT_TRUE(onPicture) << file << ": \"" << text->text << "\" (" << go.Path()
                                 << ") is drawn straight over the dimmed screen";
        }
        for (const GameObject* child : go.children()) look(*child);
      };
      look(*panel);
    }
  }
  EXPECT_GT(panels, 8) << "the dimming panels were not found";
}

TEST_P(TextsFit, TheLevelNumberAndTheNoticesFitTheirBoxes) {
  for (float textScale : kTextScales) {
    textScale_ = textScale;
    SCOPED_TRACE(engine::Str("text scale ", textScale));
    CheckLevelNumberAndNotices();
  }
}

void TextsFit::CheckLevelNumberAndNotices() {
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
        strings.Get("notice.link_failed"), strings.Get("notice.sound_on"),
        strings.Get("notice.sound_off"),
        strings.Format("notice.screenshot_saved", {"screenshot-99999.png"})})
    EXPECT_EQ(OverflowAnywhere(text, 44, lines), "") << text;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextsFit, ::testing::Values("en", "de", "es"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace heelwell::app
