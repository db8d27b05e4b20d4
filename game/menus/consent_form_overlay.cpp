/*
 * Draws the consent facility's form as a modal card and turns presses into its Accept or Decline.
 * The facility is asked afresh whether a form is visible, both when drawing and when a press
 * begins, so no copy of that state is kept here. Drawing and hit testing share the same rectangle
 * functions, which keeps the buttons where they are seen. A press is sorted in PointerDown,
 * remembered in `press_`, and finished by the matching PointerUp.
 */
#include "game/menus/consent_form_overlay.hpp"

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

namespace {

constexpr engine::Color kNavy{0.133f, 0.188f, 0.353f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kDim{0.05f, 0.08f, 0.16f, 0.6f};
constexpr engine::Color kCardFallback{1, 1, 1, 1};
constexpr engine::Color kCoral{1.0f, 0.478f, 0.42f, 1};
constexpr engine::Color kSky{0.31f, 0.64f, 0.88f, 1};

constexpr float kCardWidth = 920, kCardHeight = 1160;
constexpr float kButtonWidth = 600, kButtonHeight = 180;
constexpr float kTitleSize = 68, kMessageSize = 50, kButtonLabelSize = 58;

}  // namespace

// A second call returns the overlay already in the world, and its `facility` argument is then
// ignored. The sprites are looked up once here, before Attach, and stay null when not found.
ConsentFormOverlay& ConsentFormOverlay::Install(engine::World& world,
                                                services::ConsentFacility& facility) {
  if (ConsentFormOverlay* existing = world.GetSystem<ConsentFormOverlay>()) return *existing;
  ConsentFormOverlay* overlay = world.AddSystem(std::make_unique<ConsentFormOverlay>(facility));
  engine::AssetLibrary& assets = world.assets();
  Art& art = overlay->art_;
  art.dim = assets.Find<engine::Sprite>("overlay_dim");
  art.card = assets.Find<engine::Sprite>("panel");
  art.title = assets.Find<engine::Sprite>("panel_title");
  art.accept = assets.Find<engine::Sprite>("button_coral");
  art.decline = assets.Find<engine::Sprite>("button_sky");
  art.shield = assets.Find<engine::Sprite>("icon_privacy");
  overlay->Attach(world, "consent overlay");
  return *overlay;
}

Rect ConsentFormOverlay::CardRect(Vec2 canvasSize) {
  return {(canvasSize.x - kCardWidth) / 2, (canvasSize.y - kCardHeight) / 2, kCardWidth,
          kCardHeight};
}

Rect ConsentFormOverlay::AcceptButtonRect(Vec2 canvasSize) {
  const Rect card = CardRect(canvasSize);
  // Measured from the card's top, the accept button starts at 1160 - 2 * 180 - 110 = 690 and ends
  // at 870. The decline button, 40 below it, spans 910 to 1090 and leaves 70 of card under it.
  return {card.x + (card.width - kButtonWidth) / 2, card.y + card.height - 2 * kButtonHeight - 110,
          kButtonWidth, kButtonHeight};
}

Rect ConsentFormOverlay::DeclineButtonRect(Vec2 canvasSize) {
  const Rect accept = AcceptButtonRect(canvasSize);
  return {accept.x, accept.y + kButtonHeight + 40, kButtonWidth, kButtonHeight};
}

Vec2 ConsentFormOverlay::ScreenCenter(engine::World& world, const Rect& canvasRect) {
  const auto* render = world.GetSystem<engine::RenderSystem>();
  const engine::Camera* camera = render ? render->MainCamera() : nullptr;
  // The canvas fills only the letterboxed view, so the point is scaled by view size over canvas
  // size and then shifted by the view's corner. Without a render system or camera the default
  // aspect and canvas size stand in.
  const Rect view = engine::Camera::Letterbox(world.screenWidth(), world.screenHeight(),
                                              camera ? camera->aspect : engine::Camera::kAspect);
  const Vec2 size = render ? render->list().canvasSize : engine::RenderList{}.canvasSize;
  const Vec2 c = engine::RectCenter(canvasRect);
  return {view.x + c.x * view.width / size.x, view.y + c.y * view.height / size.y};
}

void ConsentFormOverlay::Draw(engine::RenderList& list) const {
  const services::ConsentOverlay form = facility_.Overlay();
  if (!form.visible) return;
  const Vec2 canvas = list.canvasSize;
  const Rect card = CardRect(canvas);
  // The dim veil is a plain rectangle: the picture would stretch its own shading over the view.
  list.items.push_back(engine::OverlayPicture(nullptr, {0, 0, canvas.x, canvas.y}, kDim));
  // The items are added from back to front: veil, card, ribbon, then each label after the picture
  // it sits on.
  list.items.push_back(engine::OverlayPicture(art_.card, card, kCardFallback));
  // The ribbon starts 60 above the card and is 150 high, so its lower 90 overlap the card.
  const Rect ribbon{card.x + (card.width - 720) / 2, card.y - 60, 720, 150};
  list.items.push_back(engine::OverlayPicture(art_.title, ribbon, kCoral));
  list.items.push_back(
      engine::OverlayText(form.title, engine::RectCenter(ribbon), 660, kTitleSize, kWhite));
  // The icon is left out when its sprite is missing, since a plain navy square would mean nothing;
  // the card and buttons still work as coloured rectangles.
  if (art_.shield)
    list.items.push_back(engine::OverlayPicture(
        art_.shield, {card.x + card.width / 2 - 80, card.y + 140, 160, 160}, kNavy));
  list.items.push_back(engine::OverlayText(form.message, {card.x + card.width / 2, card.y + 470},
                                           card.width - 140, kMessageSize, kNavy));
  const Rect accept = AcceptButtonRect(canvas), decline = DeclineButtonRect(canvas);
  list.items.push_back(engine::OverlayPicture(art_.accept, accept, kCoral));
  list.items.push_back(engine::OverlayText(form.acceptLabel, engine::RectCenter(accept),
                                           accept.width - 40, kButtonLabelSize, kWhite));
  list.items.push_back(engine::OverlayPicture(art_.decline, decline, kSky));
  list.items.push_back(engine::OverlayText(form.declineLabel, engine::RectCenter(decline),
                                           decline.width - 40, kButtonLabelSize, kWhite));
}

ConsentFormOverlay::Press ConsentFormOverlay::ButtonAt(engine::World& world,
                                                       Vec2 screenPixel) const {
  Vec2 p;
  // A point that has no canvas position counts as the form itself, so it can press neither button.
  if (!ToCanvas(world, screenPixel, &p)) return Press::Form;
  const Vec2 size = CanvasSize(world);
  if (AcceptButtonRect(size).Contains(p)) return Press::Accept;
  if (DeclineButtonRect(size).Contains(p)) return Press::Decline;
  return Press::Form;
}

bool ConsentFormOverlay::PointerDown(engine::World& world, Vec2 screenPixel) {
  // Forgets any earlier press first, so a press that nobody takes cannot be finished by a later
  // release.
  press_ = Press::None;
  if (facility_.Overlay().visible) {
    press_ = ButtonAt(world, screenPixel);
    return true;
  }
  // The release is passed on only if the handler below took the press.
  if (below() && below()->PointerDown(world, screenPixel)) {
    press_ = Press::Below;
    return true;
  }
  return false;
}

void ConsentFormOverlay::PointerUp(engine::World& world, Vec2 screenPixel) {
  // The release follows where the press began, not what is visible now: a press that started below
  // is finished below even if a form has appeared meanwhile. The member is cleared before any call
  // goes out, so one press is answered at most once.
  const Press press = press_;
  press_ = Press::None;
  switch (press) {
    case Press::Accept:
      if (ButtonAt(world, screenPixel) == Press::Accept) facility_.Accept();
      break;
    case Press::Decline:
      if (ButtonAt(world, screenPixel) == Press::Decline) facility_.Decline();
      break;
    case Press::Below:
      if (below()) below()->PointerUp(world, screenPixel);
      break;
    case Press::Form:
    case Press::None:
      break;
  }
}

}  // namespace heelwell::game
