#pragma once
// Interface widgets: Image, Text, Button, Slider and the shine effect of a button.
//
// Button frames (a click is raised on release over the button on which the press began):
//   press over an interactable button   -> pressed (look: pressed)
//   release over the same button        -> onClick raised, back to normal
//   release elsewhere                   -> nothing, back to normal
//   not interactable                    -> no press, disabled look; a release over the same
//                                          button raises onRefusedClick (a locked level button
//                                          answers the tap)
#include "engine/core/game_object.hpp"
#include "engine/render/color_target.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::engine {

struct UiPlacement;
class UiRect;

// Base of drawn interface elements; raycast targets take presses before the world does.
class Graphic : public Component, public ColorTarget, public Renderable {
 public:
  Color color{};
  bool raycastTarget = true;
  // The look of a button's state, multiplied with `color` when drawn (the authored colour stays).
  Color tint{1, 1, 1, 1};
  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
  static void Describe(TypeInfo<Graphic>& t);
  Color DrawnColor() const;
  // Fills one item for this graphic at its laid-out place; false when nothing shows.
  virtual bool FillCanvasItem(RenderItem& item, const UiPlacement& where) const = 0;

 protected:
  // Lays the graphic out on its own and adds its item (outside the render system's walk).
  void CollectOwnItem(RenderItemSink& out) const;
};

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Filled = 1 };
  const Sprite* sprite = nullptr;  // null draws a plain rectangle in `color`
  Type type = Type::Simple;
  float fillAmount = 1;  // Filled: fraction shown, horizontally from the left
  bool preserveAspect = false;
  static void Describe(TypeInfo<Image>& t);
  void CollectRenderItems(RenderItemSink& out) const override { CollectOwnItem(out); }
  bool FillCanvasItem(RenderItem& item, const UiPlacement& where) const override;
  // Pictures downloaded at run time (cross-promotion icon): the image keeps its own sprite.
  void SetRuntimeSprite(std::unique_ptr<Sprite> sprite);

 private:
  std::shared_ptr<Sprite> runtimeSprite_;
};

class Text : public Graphic {
 public:
  std::string text;
  // A key of the content's string tables: the text is the key's text in the game's language,
  // set as the content is read and again when the language changes. Empty: `text` as written
  // (numbers and labels that the game fills in).
  std::string key;
  float fontSize = 48;  // canvas pixels
  int alignment = 0;    // -1 left, 0 centre, 1 right
  // Grows with the world's text scale (larger text); off for a label packed so close to its
  // neighbours that its box reaches over theirs.
  bool largeText = true;
  Text() { raycastTarget = false; }
  static void Describe(TypeInfo<Text>& t);
  void CollectRenderItems(RenderItemSink& out) const override { CollectOwnItem(out); }
  bool FillCanvasItem(RenderItem& item, const UiPlacement& where) const override;
};

class Button : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // tinted by state; null: the Graphic on this object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.85f, 0.85f, 0.85f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
  Event onClick;
  Event onRefusedClick;  // a tap while not interactable
  static void Describe(TypeInfo<Button>& t);
  bool pressed() const { return pressed_; }
  // A press on the button while it is not interactable, waiting for its release.
  bool refusing() const { return refusing_; }
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;  // keeps the look of the state

  // Called by the interface's pointer handling.
  void PointerDown();
  void PointerUp(bool overThisButton);
  // The graphic that shows the state: targetGraphic, or the Graphic on this object.
  Graphic* Target() const;
  void ApplyLook() const;

 private:
  bool pressed_ = false;
  bool refusing_ = false;
  mutable Ref<Graphic> ownGraphic_;
};

// Shows a value between min and max by the width of its fill rectangle. An interactable slider
// is also worked with the pointer, along its own rectangle (the track):
//   press on the track          -> the value jumps to the pressed point (a tap sets it)
//   held, pointer moving        -> the value follows the pointer every frame, clamped at the ends
//   release                     -> the value at the release point; the drag ends
// Every change made by the pointer or by SetValue raises onValueChanged once; a press that does
// not change the value raises nothing.
class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  Ref<GameObject> fillRect;    // a child whose UiRect anchorMax.x follows the value
  bool interactable = false;   // display only unless set
  Ref<GameObject> handleRect;  // optional knob whose UiRect anchors (x) sit at the value
  Event onValueChanged;
  static void Describe(TypeInfo<Slider>& t);
  float normalizedValue() const;
  // Clamped to [minValue, maxValue]; raises onValueChanged when the value changes.
  void SetValue(float newValue);
  // The pointer at canvas x `canvasX` over a track laid out at `track` (canvas pixels).
  void PointerAt(float canvasX, const Rect& track);
  void LateUpdate() override;

 private:
  Ref<UiRect> fill_;
  Ref<UiRect> handle_;
};

// Sweeps a highlight across its object's graphic while enabled.
class ShineEffect : public Component, public Renderable {
 public:
  float period = 1.5f;  // seconds per sweep
  float width = 0.25f;  // of the graphic's width
  Color shineColor{1, 1, 1, 0.55f};
  // A stripe picture swept inside the graphic, fading in and out at its ends; without one, a
  // plain band `width` wide crosses the whole graphic, cut at its edges.
  const Sprite* sprite = nullptr;
  static void Describe(TypeInfo<ShineEffect>& t);
  float phase() const { return phase_; }
  void OnEnable() override { phase_ = 0; }
  void Update() override;
  void CollectRenderItems(RenderItemSink& out) const override;
  // The stripe over the placed graphic of its object; false when none shows (edge of a sweep).
  bool FillCanvasItem(RenderItem& item, const UiPlacement& where) const;

 private:
  float phase_ = 0;
};

const EnumDesc& DescribeEnum(Image::Type*);

}  // namespace heelwell::engine
