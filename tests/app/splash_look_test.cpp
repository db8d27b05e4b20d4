// What the player sees on the splash and over it, measured in the drawn frame of the game as it
// runs headless: every ad carries one "Ad" badge, and the privacy notice's words stay inside its
// pill, which sits above the banner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.hpp"
#include "backend/platform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/screen_overlay.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ads/ads_inapp_manager.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "support/headless_game.hpp"
#include "support/player_hands.hpp"

namespace heelwell::app {
namespace {

using engine::Rect;
using engine::RenderItem;
using testing::RectOf;

bool Drawn(const RenderItem& item, const char* sprite) {
  return item.kind == RenderItem::Kind::Sprite && item.sprite && item.sprite->name() == sprite;
}

class RunningGame : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(game.made()) << game.error(); }
  bool Until(const std::function<bool()>& done, double seconds) {
    return game.Until(done, seconds);
  }
  const engine::RenderList& List() {
    return game->world().GetSystem<engine::RenderSystem>()->list();
  }
  // A frame drawn; `still` makes it a frame of no time, so that only what the test changed differs
  // from the frame before.
  backend::Image Capture(bool still = false) {
    game->Frame(true, still ? std::optional<float>(0.0f) : std::nullopt);
    std::optional<backend::Image> shot = game->platform().CaptureFrame();
    EXPECT_TRUE(shot);
    return shot ? *shot : backend::Image{};
  }
  // Window pixels per canvas pixel.
  float Scale() { return static_cast<float>(game->platform().height()) / List().canvasSize.y; }

  heelwell::testing::HeadlessGame game;
};

// ---- the "Ad" badge ----

// The badge's outline colour, which no ad picture uses for anything else.
bool BadgeOutline(backend::Rgba p) {
  return std::abs(p.r - 152) <= 14 && std::abs(p.g - 125) <= 14 && std::abs(p.b - 73) <= 14;
}

// Pixels of the badge's outline inside `area` (canvas pixels) and outside every `badges` rect.
int StrayBadgePixels(const backend::Image& shot, float scale, Rect area,
                     const std::vector<Rect>& badges) {
  int stray = 0;
  for (int y = static_cast<int>(area.y * scale);
       y < static_cast<int>((area.y + area.height) * scale); ++y)
    for (int x = static_cast<int>(area.x * scale);
         x < static_cast<int>((area.x + area.width) * scale); ++x) {
      if (!BadgeOutline(shot.At(x, y))) continue;
      const engine::Vec2 canvas{(static_cast<float>(x) + 0.5f) / scale,
                                (static_cast<float>(y) + 0.5f) / scale};
      bool inBadge = false;
      for (const Rect& b : badges)
        inBadge = inBadge || Rect{b.x - 4, b.y - 4, b.width + 8, b.height + 8}.Contains(canvas);
      if (!inBadge) ++stray;
    }
  return stray;
}

TEST_F(RunningGame, EveryAdShowsOneAdBadge) {
  ASSERT_TRUE(Until([&] { return !game->ads().VisibleBanners().empty(); }, 20)) << "no banner";
  {
    const backend::Image shot = Capture();
    std::vector<Rect> banners, badges;
    for (const RenderItem& item : List().items) {
      if (Drawn(item, "ad_banner")) banners.push_back(RectOf(item));
      if (Drawn(item, "ad_badge")) badges.push_back(RectOf(item));
    }
    ASSERT_EQ(banners.size(), 1u);
    ASSERT_EQ(badges.size(), 1u) << "the banner's badge";
    EXPECT_TRUE(banners[0].Contains(engine::RectCenter(badges[0])));
    EXPECT_EQ(StrayBadgePixels(shot, Scale(), banners[0], badges), 0)
        << "a second badge in the banner's own picture";
  }

  game::AdsInappManager* ads = game::AdsInappManager::instance.Get();
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(Until([&] { return ads->IsInterstitialReady(); }, 20));
  ads->ShowInterstitial();
  ASSERT_TRUE(Until([&] { return game->ads().CurrentOverlay().has_value(); }, 10));
  const backend::Image shot = Capture();
  const std::vector<RenderItem>& items = List().items;
  size_t card = items.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (Drawn(items[i], "ad_interstitial")) card = i;
  ASSERT_LT(card, items.size()) << "the full-screen ad is drawn";
  std::vector<Rect> badges;
  for (size_t i = card; i < items.size(); ++i)
    if (Drawn(items[i], "ad_badge")) badges.push_back(RectOf(items[i]));
  ASSERT_EQ(badges.size(), 1u) << "one badge on the full-screen ad";
  EXPECT_EQ(StrayBadgePixels(shot, Scale(), RectOf(items[card]), badges), 0)
      << "a second badge in the full-screen ad's own picture";
}

// ---- the privacy notice ----

bool Differs(backend::Rgba a, backend::Rgba b, int by) {
  return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
}

TEST_F(RunningGame, ThePrivacyNoticeFitsItsPillAboveTheBanner) {
  ASSERT_TRUE(Until([&] { return !game->ads().VisibleBanners().empty(); }, 20)) << "no banner";
  engine::GameObject* pill = game->world().FindByName("PrivacyNotice");
  ASSERT_NE(pill, nullptr);
  engine::GameObject* line = pill->FindChild("Line");
  ASSERT_NE(line, nullptr);
  auto* words = line->GetComponent<engine::Text>();
  auto* picture = pill->GetComponent<engine::Image>();
  ASSERT_TRUE(words && picture);

  // Three pictures of the same frame: all of it, without the words, without the pill's picture.
  const backend::Image all = Capture();
  Rect pillRect{}, banner{};
  for (const RenderItem& item : List().items) {
    if (item.source == pill && item.space == engine::RenderSpace::Canvas) pillRect = RectOf(item);
    if (Drawn(item, "ad_banner")) banner = RectOf(item);
  }
  EXPECT_LE(pillRect.y + pillRect.height, banner.y) << "the pill reaches under the banner";
  const float inkAlpha = words->color.a, pillAlpha = picture->color.a;
  words->color.a = 0;
  const backend::Image noWords = Capture(true);
  picture->color.a = 0;
  const backend::Image noPill = Capture(true);
  words->color.a = inkAlpha;
  picture->color.a = pillAlpha;

  // The pill's inside: where its picture shows, a few pixels in from its edge (the outline).
  const int w = all.width, h = all.height, edge = 3;
  std::vector<char> onPill(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      onPill[static_cast<size_t>(y * w + x)] = Differs(noWords.At(x, y), noPill.At(x, y), 8);
  auto inside = [&](int x, int y) {
    for (int dy = -edge; dy <= edge; ++dy)
      for (int dx = -edge; dx <= edge; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= w || py >= h || !onPill[static_cast<size_t>(py * w + px)])
          return false;
      }
    return true;
  };
  int ink = 0, spilled = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (Differs(all.At(x, y), noWords.At(x, y), 48)) {
        ++ink;
        if (!inside(x, y)) ++spilled;
      }
  EXPECT_GT(ink, 200) << "the notice's words are drawn";
  EXPECT_EQ(spilled, 0) << "pixels of the words outside the pill";
}

}  // namespace
}  // namespace heelwell::app
