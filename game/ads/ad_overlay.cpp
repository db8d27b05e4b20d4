/*
 * Draws the simulated network's banners and full-screen ad into the render list and decides who
 * owns each press. Drawing and hit testing share the same rectangle functions, so a tap is judged
 * by what is on screen. Ad state is asked of the network on each call; the overlay keeps only its
 * pictures and the press in progress. PointerDown records the owner of a press, and PointerUp acts
 * on it and clears it, so a release does nothing without a press that was taken.
 */
#include "game/ads/ad_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/screen_overlay.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {

using engine::Rect;
using engine::RenderItem;
using engine::Vec2;
using services::AdPosition;

namespace {

constexpr engine::Color kNavy{0.133f, 0.188f, 0.353f, 1};
constexpr engine::Color kPlaceholder{0.81f, 0.92f, 0.98f, 1};
constexpr float kTitleSize = 64;
constexpr float kLineSize = 56;

}  // namespace

AdOverlay& AdOverlay::Install(engine::World& world, services::SimulatedAdNetwork& network) {
  // A second call returns the overlay as it is, still tied to the network of the first call; the
  // new argument is ignored.
  if (AdOverlay* existing = world.GetSystem<AdOverlay>()) return *existing;
  AdOverlay* overlay = world.AddSystem(std::make_unique<AdOverlay>(network));
  engine::AssetLibrary& assets = world.assets();
  Art& art = overlay->art_;
  art.fullScreen = assets.Find<engine::Sprite>("ad_interstitial");
  art.banner = assets.Find<engine::Sprite>("ad_banner");
  art.mrec = assets.Find<engine::Sprite>("ad_mrec");
  art.badge = assets.Find<engine::Sprite>("ad_badge");
  art.close = assets.Find<engine::Sprite>("icon_close");
  overlay->Attach(world, "ad overlay");
  return *overlay;
}

Rect AdOverlay::CloseButtonRect(Vec2 canvasSize) {
  return {canvasSize.x - kMargin - kCloseButtonSize, kMargin, kCloseButtonSize, kCloseButtonSize};
}

// On a canvas 1080 wide the button spans x 912 to 1044 and this area 883 to 1073. The extra 29 on
// each side is less than the margin of 36, so the area stays on the canvas.
Rect AdOverlay::CloseHitRect(Vec2 canvasSize) {
  const Vec2 c = engine::RectCenter(CloseButtonRect(canvasSize));
  return {c.x - kCloseHitSize / 2, c.y - kCloseHitSize / 2, kCloseHitSize, kCloseHitSize};
}

Rect AdOverlay::BannerRect(const services::AdSize& size, AdPosition position, Vec2 canvasSize,
                           int screenWidthDp) {
  // Canvas pixels per density-independent pixel, used for the height too, which keeps the ad's
  // proportions. With a 1080 canvas and 360 dp the scale is 3, so a 320 by 50 banner becomes 960
  // by 150 and starts at x 60 when centred. A width of zero or less counts as 360, which avoids
  // dividing by zero.
  const float scale = canvasSize.x / static_cast<float>(screenWidthDp > 0 ? screenWidthDp : 360);
  const float w = static_cast<float>(size.width) * scale;
  const float h = static_cast<float>(size.height) * scale;
  const float left = 0, centreX = (canvasSize.x - w) / 2, right = canvasSize.x - w;
  const float top = 0, centreY = (canvasSize.y - h) / 2, bottom = canvasSize.y - h;
  switch (position) {
    case AdPosition::Top:
      return {centreX, top, w, h};
    case AdPosition::Bottom:
      return {centreX, bottom, w, h};
    case AdPosition::TopLeft:
      return {left, top, w, h};
    case AdPosition::TopRight:
      return {right, top, w, h};
    case AdPosition::BottomLeft:
      return {left, bottom, w, h};
    case AdPosition::BottomRight:
      return {right, bottom, w, h};
    case AdPosition::Center:
      return {centreX, centreY, w, h};
  }
  return {centreX, bottom, w, h};
}

std::string AdOverlay::RewardLine(const services::SimulatedAdNetwork::OverlayState& overlay) {
  if (overlay.format != services::AdFormat::Rewarded) return {};
  if (overlay.rewardEarned) return "Reward earned";
  // Rounded up, so 2.1 seconds left reads as 3 and the line does not show 0 while time remains.
  return engine::Str("Reward in ", static_cast<int>(std::ceil(overlay.secondsUntilReward)), " s");
}

void AdOverlay::Draw(engine::RenderList& list) const {
  const Art& art = art_;
  const Vec2 canvas = list.canvasSize;
  const int screenDp = network_.Config().screenWidth;

  // Later items lie on top, so the banners come first and the full-screen card covers them.
  for (const auto& banner : network_.VisibleBanners()) {
    const Rect r = BannerRect(banner.size, banner.position, canvas, screenDp);
    const bool box = banner.size.kind == services::AdSizeKind::MediumRectangle;
    list.items.push_back(engine::OverlayPicture(box ? art.mrec : art.banner, r, kPlaceholder));
    const float badgeH = std::min(r.height * 0.4f, 56.0f);
    list.items.push_back(engine::OverlayPicture(
        art.badge, {r.x + 8, r.y + 8, badgeH * 96.0f / 56.0f, badgeH}, kNavy));
  }

  const auto overlay = network_.CurrentOverlay();
  if (!overlay) return;
  list.items.push_back(
      engine::OverlayPicture(art.fullScreen, {0, 0, canvas.x, canvas.y}, kPlaceholder));
  list.items.push_back(engine::OverlayPicture(art.badge, {kMargin, kMargin + 24, 144, 84}, kNavy));
  list.items.push_back(
      engine::OverlayText(overlay->title, {canvas.x / 2, 220}, 900, kTitleSize, kNavy));
  if (std::string reward = RewardLine(*overlay); !reward.empty())
    list.items.push_back(engine::OverlayText(std::move(reward), {canvas.x / 2, canvas.y - 260}, 900,
                                             kLineSize, kNavy));
  const Rect close = CloseButtonRect(canvas);
  // Until the close is offered, its place shows the seconds left; with no time left and no offer,
  // nothing is drawn there.
  if (overlay->closeOffered) {
    list.items.push_back(engine::OverlayPicture(art.close, close, kNavy));
  } else if (overlay->secondsUntilCloseOffered > 0) {
    const int seconds = static_cast<int>(std::ceil(overlay->secondsUntilCloseOffered));
    list.items.push_back(engine::OverlayText(engine::Str(seconds), engine::RectCenter(close), 900,
                                             kLineSize, kNavy));
  }
}

uint64_t AdOverlay::BannerAt(Vec2 canvasPixel, Vec2 canvasSize) const {
  const auto banners = network_.VisibleBanners();
  // Drawn oldest first, so the newest one is on top.
  for (auto it = banners.rbegin(); it != banners.rend(); ++it)
    if (BannerRect(it->size, it->position, canvasSize, network_.Config().screenWidth)
            .Contains(canvasPixel))
      return it->viewId;
  // Zero means no banner. PointerDown relies on this when it tests the id as a condition, so a
  // real view id must not be 0.
  return 0;
}

bool AdOverlay::TakeBackKey() {
  if (!network_.CurrentOverlay()) return false;
  network_.CloseOverlay();  // refused until the close is offered
  return true;
}

bool AdOverlay::PointerDown(engine::World& world, Vec2 screenPixel) {
  press_ = Press::None;
  pressedBanner_ = 0;
  const Vec2 size = CanvasSize(world);
  Vec2 p;
  const bool onView = ToCanvas(world, screenPixel, &p);
  // Handled without asking for `onView` first, so a press outside the view is swallowed too while
  // the card is up. A press on the close area before the offer counts as Card.
  if (const auto overlay = network_.CurrentOverlay()) {
    press_ = onView && overlay->closeOffered && CloseHitRect(size).Contains(p) ? Press::Close
                                                                               : Press::Card;
    return true;
  }
  if (onView) {
    if (uint64_t banner = BannerAt(p, size)) {
      press_ = Press::Banner;
      pressedBanner_ = banner;
      return true;
    }
  }
  if (below() && below()->PointerDown(world, screenPixel)) {
    press_ = Press::Interface;
    return true;
  }
  return false;
}

void AdOverlay::PointerUp(engine::World& world, Vec2 screenPixel) {
  const Press press = press_;
  press_ = Press::None;
  const Vec2 size = CanvasSize(world);
  Vec2 p;
  const bool onView = ToCanvas(world, screenPixel, &p);
  switch (press) {
    case Press::Close:
      if (onView && CloseHitRect(size).Contains(p)) network_.CloseOverlay();
      break;
    case Press::Card:
      // A release over the close area is no click, even if the button is not offered yet. The ad
      // may also have gone since the press, hence the last test.
      if (onView && !CloseHitRect(size).Contains(p) && network_.CurrentOverlay())
        network_.ClickOverlay();
      break;
    case Press::Banner:
      // The banner may have been hidden or covered by a newer one since the press; then the ids
      // differ and nothing is clicked.
      if (onView && BannerAt(p, size) == pressedBanner_) network_.ClickBanner(pressedBanner_);
      break;
    case Press::Interface:
      // Sent on even if an ad has come up meanwhile, so the interface gets the release of a press
      // it accepted.
      if (below()) below()->PointerUp(world, screenPixel);
      break;
    case Press::None:
      break;
  }
  pressedBanner_ = 0;
}

}  // namespace heelwell::game
