/*
 * Turns widget state into render items and pointer calls into events. For drawing, FillCanvasItem
 * writes one item from a placement and returns false when nothing shows; the canvas walk and the
 * standalone Collect methods share it. For input, Button and Slider receive calls from the pointer
 * handling, update their state and then raise their events. LateUpdate carries that state over to
 * what is drawn: a button's tint, or the anchors of a slider's fill and handle.
 */
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/world.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "engine/ui/ui_rect.hpp"

namespace heelwell::engine {
namespace {

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void Place(RenderItem& item, const UiPlacement& where) {
  item.space = RenderSpace::Canvas;
  item.center = {where.rect.x + where.rect.width / 2, where.rect.y + where.rect.height / 2};
  item.size = {where.rect.width, where.rect.height};
  item.flipX = where.flipX;
  item.flipY = where.flipY;
}

}  // namespace

const EnumDesc& DescribeEnum(Image::Type*) {
  static const EnumDesc d{"Image.Type", {{"Simple", 0}, {"Filled", 1}}};
  return d;
}

// ---- Graphic
// -------------------------------------------------------------------------------------

void Graphic::Describe(TypeInfo<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::DrawnColor() const {
  return Multiply(color, tint);
}

void Graphic::CollectOwnItem(RenderItemSink& out) const {
  RenderItem& item = out.Add();
  // The item is already in the sink and is not taken back here, so one that shows nothing is made
  // fully transparent instead.
  if (!FillCanvasItem(item, CanvasLayout::PlacementOf(gameObject(), out.canvasSize())))
    item.color.a = 0;
}

// ---- Image
// ---------------------------------------------------------------------------------------

void Image::Describe(TypeInfo<Image>& t) {
  t.Base<Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillAmount", &Image::fillAmount)
      .Field("preserveAspect", &Image::preserveAspect);
}

bool Image::FillCanvasItem(RenderItem& item, const UiPlacement& where) const {
  item.color = DrawnColor();
  // fillAmount counts only for Filled; a Simple image is drawn whole even with fillAmount 0.
  item.fillAmount = type == Type::Filled ? Clamp01(fillAmount) : 1.0f;
  if (item.color.a <= 0 || item.fillAmount <= 0) return false;
  if (where.rect.width <= 0 || where.rect.height <= 0) return false;
  item.kind = sprite ? RenderItem::Kind::Sprite : RenderItem::Kind::Rect;
  item.sprite = sprite;
  item.source = &gameObject();
  Place(item, where);
  if (sprite && preserveAspect) {
    const Vec2 px = sprite->pixelSize();
    if (px.x > 0 && px.y > 0) {
      // The smaller ratio makes the whole picture fit: 50 x 50 pixels in a 200 x 100 rectangle
      // give min(4, 2) = 2, so 100 x 100. The centre from Place stays, which leaves equal margins
      // on both sides.
      const float s = std::min(item.size.x / px.x, item.size.y / px.y);
      item.size = {px.x * s, px.y * s};
    }
  }
  return true;
}

void Image::SetRuntimeSprite(std::unique_ptr<Sprite> picture) {
  // The image owns the picture, and sprite is only a plain pointer to it, so both must be set
  // together. A null picture leaves sprite null, which draws a plain rectangle.
  runtimeSprite_ = std::shared_ptr<Sprite>(std::move(picture));
  sprite = runtimeSprite_.get();
}

// ---- Text
// ----------------------------------------------------------------------------------------

void Text::Describe(TypeInfo<Text>& t) {
  t.Base<Graphic>()
      .Field("text", &Text::text)
      .Field("key", &Text::key,
             [](Text& x, ReadContext& ctx) {
               // Without a key or a lookup the text stays as written; a key that is not found is
               // reported and also leaves the text alone.
               if (x.key.empty() || !ctx.findText) return;
               if (const std::string* text = ctx.findText(x.key))
                 x.text = *text;
               else
                 ctx.Error("no text for the key '" + x.key + "' in the string tables");
             })
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("largeText", &Text::largeText)
      .Check([](const Text& x, CheckContext& ctx) {
        if (x.alignment < -1 || x.alignment > 1)
          ctx.Error("alignment must be -1 (left), 0 (centre) or 1 (right)");
      });
}

bool Text::FillCanvasItem(RenderItem& item, const UiPlacement& where) const {
  item.color = DrawnColor();
  if (item.color.a <= 0 || text.empty() || fontSize <= 0) return false;
  item.kind = RenderItem::Kind::Text;
  item.text = text;
  // The font follows the placement's scale, so it grows and shrinks with its box.
  item.fontSize = fontSize * where.scale;
  const float larger = gameObject().world().textScale;
  if (larger > 1 && largeText && where.rect.width > 0 && where.rect.height > 0) {
    // The normal size must be saved before it is enlarged: at 48 pixels and a text scale of 1.5,
    // minFontSize is 48 and fontSize 72. Scales of 1 or less change nothing, and a text without a
    // real box is not enlarged.
    item.minFontSize = item.fontSize;
    item.fontSize *= larger;
  }
  // Describe's check covers the content as read; the clamp covers values that code sets later.
  item.align = std::clamp(alignment, -1, 1);
  item.source = &gameObject();
  Place(item, where);
  // Undoes the flips that Place copied, so text on a mirrored object stays readable.
  item.flipX = item.flipY = false;
  return true;
}

// ---- Button
// --------------------------------------------------------------------------------------

void Button::Describe(TypeInfo<Button>& t) {
  t.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("onClick", &Button::onClick)
      .Field("onRefusedClick", &Button::onRefusedClick);
}

Graphic* Button::Target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  // The cached graphic counts only while it lives on this same object; otherwise it is looked up
  // again, so the button never tints another object's graphic through a stale handle.
  if (Graphic* g = ownGraphic_.Get(); g && &g->gameObject() == &gameObject()) return g;
  ownGraphic_ = GetComponent<Graphic>();
  return ownGraphic_.Get();
}

void Button::ApplyLook() const {
  // Not interactable wins over pressed. Only tint is written, so the graphic's own colour
  // survives.
  if (Graphic* g = Target())
    g->tint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::OnEnable() {
  ApplyLook();
}

void Button::OnDisable() {
  // A press does not outlive the button's being shown.
  pressed_ = false;
  // Otherwise a button hidden and shown again during the press could still raise onRefusedClick on
  // release.
  refusing_ = false;
}

void Button::LateUpdate() {
  // Switching a held button off cancels the press for good; switching it on again before the
  // release does not bring the click back.
  if (!interactable) pressed_ = false;
  ApplyLook();
}

void Button::PointerDown() {
  if (!isActiveAndEnabled()) return;
  if (!interactable) {
    refusing_ = true;
    return;
  }
  pressed_ = true;
  ApplyLook();
}

void Button::PointerUp(bool overThisButton) {
  if (refusing_) {
    refusing_ = false;
    // A button that became interactable between press and release raises neither event: the tap
    // began as a refusal and cannot turn into a click.
    if (overThisButton && !interactable && isActiveAndEnabled()) onRefusedClick.Raise();
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  ApplyLook();
  // Raised last, after the state and look are back to normal, so a listener that hides or disables
  // the button is not overridden afterwards.
  if (overThisButton && interactable && isActiveAndEnabled()) onClick.Raise();
}

// ---- Slider
// --------------------------------------------------------------------------------------

void Slider::Describe(TypeInfo<Slider>& t) {
  t.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("fillRect", &Slider::fillRect)
      .Field("interactable", &Slider::interactable)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Check([](const Slider& s, CheckContext& ctx) {
        // An empty reference passes, as the fill and the handle may each be left out.
        if (const GameObject* fill = s.fillRect.Get(); fill && !fill->GetComponent<UiRect>())
          ctx.Error("fillRect '" + fill->name() + "' has no UiRect");
        if (const GameObject* knob = s.handleRect.Get(); knob && !knob->GetComponent<UiRect>())
          ctx.Error("handleRect '" + knob->name() + "' has no UiRect");
      });
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A reversed one works: from 10 to 0, the value 7.5 gives
  // -2.5 / -10 = 0.25.
  if (!(maxValue != minValue)) return 0;
  return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetValue(float newValue) {
  // Sorted because minValue may be the larger one, and std::clamp is undefined when its low bound
  // exceeds its high bound.
  const float low = std::min(minValue, maxValue);
  const float high = std::max(minValue, maxValue);
  // NaN would pass through the clamp and never compare equal to anything, so every later call
  // would count as a change.
  newValue = std::isnan(newValue) ? low : std::clamp(newValue, low, high);
  if (newValue == value) return;
  // Stored before the event, so listeners read the new value.
  value = newValue;
  onValueChanged.Raise();
}

void Slider::PointerAt(float canvasX, const Rect& track) {
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(track.width > 0)) return;
  // On a track from x = 100, 400 wide, with a range of 0 to 10, a pointer at x = 300 is halfway
  // and gives 5. Points past the ends clamp to the ends.
  SetValue(minValue + Clamp01((canvasX - track.x) / track.width) * (maxValue - minValue));
}

namespace {

UiRect* CachedRect(const Ref<GameObject>& object, Ref<UiRect>& cache) {
  GameObject* go = object.Get();
  if (!go) return nullptr;
  UiRect* rect = cache.Get();
  // Looked up again when the reference has been pointed at another object, or the old rectangle
  // would keep moving.
  if (!rect || &rect->gameObject() != go) {
    rect = go->GetComponent<UiRect>();
    cache = rect;
  }
  return rect;
}

}  // namespace

void Slider::LateUpdate() {
  // Read from value every frame, so a value written directly to the field shows as well, though it
  // raises no event.
  const float at = normalizedValue();
  if (UiRect* rect = CachedRect(fillRect, fill_)) rect->anchorMax.x = at;
  if (UiRect* rect = CachedRect(handleRect, handle_)) {
    // Both anchors meet at the value, so the knob's width comes from its sizeDelta alone; the fill
    // moves only its right anchor and stretches.
    rect->anchorMin.x = at;
    rect->anchorMax.x = at;
  }
}

// ---- ShineEffect
// ---------------------------------------------------------------------------------

void ShineEffect::Describe(TypeInfo<ShineEffect>& t) {
  t.Field("period", &ShineEffect::period)
      .Field("width", &ShineEffect::width)
      .Field("shineColor", &ShineEffect::shineColor)
      .Field("sprite", &ShineEffect::sprite);
}

void ShineEffect::Update() {
  // Real time: the highlight keeps moving while the game clock is stopped (a paused menu).
  if (period <= 0) return;
  if (world().reducedMotion) {  // one quick sweep after it is switched on, then none
    // Twice the normal speed: a period of 1.5 seconds sweeps in 0.75. The phase then stays at 1,
    // where the band is past the right edge and the picture has faded out, until OnEnable resets
    // it.
    phase_ = std::min(1.0f, phase_ + 2 * world().time().unscaledDeltaTime / period);
    return;
  }
  // The remainder carries over, so the rhythm doesn't drift: 0.9 plus a step of 0.2 continues at
  // 0.1.
  phase_ = std::fmod(phase_ + world().time().unscaledDeltaTime / period, 1.0f);
}

bool ShineEffect::FillCanvasItem(RenderItem& item, const UiPlacement& where) const {
  const Rect& r = where.rect;
  if (r.width <= 0 || r.height <= 0) return false;
  Color c = shineColor;
  // The shine fades with its graphic, including the tint of a disabled button.
  if (where.graphic) c.a *= where.graphic->DrawnColor().a;
  if (c.a <= 0) return false;
  item.space = RenderSpace::Canvas;
  item.source = &gameObject();
  if (sprite) {
    // The picture is as tall as the graphic and travels inside it, so nothing spills past the
    // button's edges; it fades in at the left and out at the right.
    const Vec2 px = sprite->pixelSize();
    const float h = r.height;
    // Keeps the picture's proportions: 50 x 100 pixels on a graphic 80 high are 40 wide. A picture
    // without height counts as square, and none is wider than the graphic.
    const float w = std::min(r.width, px.y > 0 ? h * px.x / px.y : h);
    c.a *= std::sin(std::numbers::pi_v<float> * phase_);
    if (c.a <= 0 || w <= 0) return false;
    item.kind = RenderItem::Kind::Sprite;
    item.sprite = sprite;
    item.color = c;
    // The centre runs from w / 2 inside the left edge to w / 2 inside the right one.
    item.center = {r.x + w / 2 + phase_ * (r.width - w), r.y + h / 2};
    item.size = {w, h};
    return true;
  }
  // The band enters from the left edge and leaves past the right one; only its part over the
  // graphic is drawn.
  const float stripe = std::max(0.0f, width) * r.width;
  // For a graphic 200 wide at x = 0 and width 0.25, the stripe is 50 and its centre runs from -25
  // to 225. At phase 0.1 the centre is 0, the band spans -25 to 25, and 0 to 25 is drawn.
  const float centre = r.x - stripe / 2 + phase_ * (r.width + stripe);
  const float x0 = std::max(centre - stripe / 2, r.x);
  const float x1 = std::min(centre + stripe / 2, r.x + r.width);
  // True at both ends of a sweep, when the band lies wholly outside, and for a width of zero or
  // less.
  if (x1 <= x0) return false;
  item.kind = RenderItem::Kind::Rect;
  item.color = c;
  item.center = {(x0 + x1) / 2, r.y + r.height / 2};
  item.size = {x1 - x0, r.height};
  return true;
}

void ShineEffect::CollectRenderItems(RenderItemSink& out) const {
  RenderItem& item = out.Add();
  if (!FillCanvasItem(item, CanvasLayout::PlacementOf(gameObject(), out.canvasSize())))
    item.color.a = 0;
}

// Graphic is registered for its fields and as the type of button targets; it is never authored.
static const Registrar<Graphic> kRegisterGraphic("Graphic");
// These objects do their work in their constructors, while the program's statics are initialised.
static const Registrar<Image> kRegisterImage("Image");
static const Registrar<Text> kRegisterText("Text");
static const Registrar<Button> kRegisterButton("Button");
static const Registrar<Slider> kRegisterSlider("Slider");
static const Registrar<ShineEffect> kRegisterShine("ShineEffect");

}  // namespace heelwell::engine
