/*
 * Lists the fields of UiRect and Canvas for the type registry, and leaves the computing of an
 * element's rectangle to CanvasLayout, starting from the element's own object.
 */
#include "engine/ui/ui_rect.hpp"

#include "engine/ui/canvas_layout.hpp"

namespace heelwell::engine {

void UiRect::Describe(TypeInfo<UiRect>& t) {
  t.Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("pivot", &UiRect::pivot)
      .Field("anchoredPosition", &UiRect::anchoredPosition)
      .Field("sizeDelta", &UiRect::sizeDelta);
}

Rect UiRect::CanvasRect() const {
  return CanvasLayout::FrameOf(gameObject(), nullptr).Place().rect;
}

void Canvas::Describe(TypeInfo<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Check([](const Canvas& c, CheckContext& ctx) {
        // Zero is refused as well as a negative number, and one bad direction is enough: {1080, 0}
        // is an error.
        if (c.referenceResolution.x <= 0 || c.referenceResolution.y <= 0)
          ctx.Error("referenceResolution must be positive in both directions");
      });
}

static const Registrar<UiRect> kRegisterUiRect("UiRect");
static const Registrar<Canvas> kRegisterCanvas("Canvas");

}  // namespace heelwell::engine
