/*
 * Keeps one line of text and an expiry time per world, and draws the line in a pill while the time
 * has not run out. Show overwrites both values, so there is no queue. Each Draw chooses the pill's
 * place again from the items already in the render list, testing it against the buttons there.
 * Pointer events pass straight on to the overlay below.
 */
#include "game/notices/notice_overlay.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"

namespace heelwell::game {

namespace {

constexpr engine::Color kPillFallback{0.133f, 0.188f, 0.353f, 0.94f};
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr float kPillWidth = 900;
constexpr float kPillHeight = 120;
constexpr float kFontSize = 44;
// The pill's centre from the bottom of the canvas: well clear of the banner strip.
constexpr float kCentreFromBottom = 360;
// Its other places, should a button lie under the first: the centre's height from the top, as a
// share of the canvas (just above the banner strip, under the top bar, the middle).
constexpr float kOtherCentres[] = {0.88f, 0.16f, 0.5f};

bool HidesAButton(const engine::RenderList& list, const engine::Rect& pill) {
  for (const engine::RenderItem& item : list.items) {
    if (item.space != engine::RenderSpace::Canvas || !item.source) continue;
    const engine::Button* button = item.source->GetComponent<engine::Button>();
    // A button that is disabled or inactive may be covered, since it takes no press.
    if (!button || !button->isActiveAndEnabled()) continue;
    const engine::Rect r{item.center.x - item.size.x / 2, item.center.y - item.size.y / 2,
                         item.size.x, item.size.y};
    // Two rectangles overlap when they do so on both axes. The comparisons are strict, so a button
    // that ends at y 1500 does not clash with a pill that starts at 1500.
    if (r.x < pill.x + pill.width && pill.x < r.x + r.width && r.y < pill.y + pill.height &&
        pill.y < r.y + r.height)
      return true;
  }
  return false;
}

}  // namespace

NoticeOverlay& NoticeOverlay::Install(engine::World& world) {
  if (NoticeOverlay* existing = world.GetSystem<NoticeOverlay>()) return *existing;
  NoticeOverlay* overlay =
      world.AddSystem(std::unique_ptr<NoticeOverlay>(new NoticeOverlay(world)));
  overlay->pill_ = world.assets().Find<engine::Sprite>("notice_pill");
  overlay->Attach(world, "notice overlay");
  return *overlay;
}

void NoticeOverlay::Show(engine::World& world, std::string text) {
  engine::Log::Info("notice: " + text);
  NoticeOverlay* overlay = world.GetSystem<NoticeOverlay>();
  // Without an installed overlay the log line above is the only trace of the notice.
  if (!overlay) return;
  overlay->text_ = std::move(text);
  overlay->shownUntil_ = world.time().unscaledTime + kSeconds;
}

std::string NoticeOverlay::Current() const {
  // Nothing clears the text when it expires; the clock alone decides. A notice shown at 10.0 is
  // current up to 12.5, where this turns empty.
  return world_.time().unscaledTime < shownUntil_ ? text_ : std::string();
}

engine::Rect NoticeOverlay::PillRect(engine::Vec2 canvasSize) {
  // Canvas y grows downwards. On a 1080 by 1920 canvas the pill starts at x 90 and y 1920 - 360 -
  // 60 = 1500, and ends at y 1620.
  return {(canvasSize.x - kPillWidth) / 2, canvasSize.y - kCentreFromBottom - kPillHeight / 2,
          kPillWidth, kPillHeight};
}

engine::Rect NoticeOverlay::PillRectOver(const engine::RenderList& list) {
  const engine::Rect usual = PillRect(list.canvasSize);
  if (!HidesAButton(list, usual)) return usual;
  for (float share : kOtherCentres) {
    engine::Rect other = usual;
    // The share gives the centre, hence the half height: 0.88 of 1920 is 1689.6, so the top is at
    // 1629.6.
    other.y = list.canvasSize.y * share - kPillHeight / 2;
    if (!HidesAButton(list, other)) return other;
  }
  // With every place taken, the notice is still shown, over a button.
  return usual;
}

void NoticeOverlay::Draw(engine::RenderList& list) const {
  std::string text = Current();
  if (text.empty()) return;
  const engine::Rect pill = PillRectOver(list);
  list.items.push_back(engine::OverlayPicture(pill_, pill, kPillFallback));
  list.items.push_back(engine::OverlayText(std::move(text), engine::RectCenter(pill),
                                           pill.width - 80, kFontSize, kWhite));
}

bool NoticeOverlay::PointerDown(engine::World& world, engine::Vec2 screenPixel) {
  return below() && below()->PointerDown(world, screenPixel);
}

void NoticeOverlay::PointerUp(engine::World& world, engine::Vec2 screenPixel) {
  if (below()) below()->PointerUp(world, screenPixel);
}

}  // namespace heelwell::game
