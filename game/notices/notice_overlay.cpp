#include "game/notices/notice_overlay.hpp"

#include <memory>

#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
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
  if (!overlay) return;
  overlay->text_ = std::move(text);
  overlay->shownUntil_ = world.time().unscaledTime + kSeconds;
}

std::string NoticeOverlay::Current() const {
  return world_.time().unscaledTime < shownUntil_ ? text_ : std::string();
}

engine::Rect NoticeOverlay::PillRect(engine::Vec2 canvasSize) {
  return {(canvasSize.x - kPillWidth) / 2, canvasSize.y - kCentreFromBottom - kPillHeight / 2,
          kPillWidth, kPillHeight};
}

void NoticeOverlay::Draw(engine::RenderList& list) const {
  std::string text = Current();
  if (text.empty()) return;
  const engine::Rect pill = PillRect(list.canvasSize);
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
