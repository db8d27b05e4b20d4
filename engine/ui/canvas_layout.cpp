#include "engine/ui/canvas_layout.hpp"

#include <algorithm>
#include <cmath>

namespace heelwell::engine {

UiFrame UiFrame::Root(Vec2 reference, Vec2 output) {
  UiFrame f;
  if (reference.x <= 0 || reference.y <= 0) reference = {1080, 1920};
  const float s = std::min(output.x / reference.x, output.y / reference.y);
  f.scale = {s, s};
  f.offset = {(output.x - reference.x * s) / 2, (output.y - reference.y * s) / 2};
  f.local = {0, 0, reference.x, reference.y};
  f.outputHeight = output.y;
  return f;
}

UiFrame UiFrame::Child(const UiRect* rect, const Transform& transform) const {
  if (!rect) return *this;
  const Rect& p = local;
  const Vec2 aMin{p.x + rect->anchorMin.x * p.width, p.y + rect->anchorMin.y * p.height};
  const Vec2 aMax{p.x + rect->anchorMax.x * p.width, p.y + rect->anchorMax.y * p.height};
  const Vec2 size{aMax.x - aMin.x + rect->sizeDelta.x, aMax.y - aMin.y + rect->sizeDelta.y};
  // The pivot sits at the pivot's share of the anchor span, moved by the authored position (and
  // by the transform's local position, so that position tweens move interface elements too).
  const Vec2 pivotAt{aMin.x + (aMax.x - aMin.x) * rect->pivot.x + rect->anchoredPosition.x +
                         transform.localPosition().x,
                     aMin.y + (aMax.y - aMin.y) * rect->pivot.y + rect->anchoredPosition.y +
                         transform.localPosition().y};
  UiFrame f = *this;
  f.local = {pivotAt.x - rect->pivot.x * size.x, pivotAt.y - rect->pivot.y * size.y, size.x,
             size.y};
  // The element's scale works around its pivot and carries over to its children.
  const Vec2 ls = transform.localScale().xy();
  f.scale = {scale.x * ls.x, scale.y * ls.y};
  f.offset = {offset.x + scale.x * pivotAt.x * (1 - ls.x),
              offset.y + scale.y * pivotAt.y * (1 - ls.y)};
  return f;
}

UiPlacement UiFrame::Place() const {
  const float x0 = scale.x * local.x + offset.x;
  const float x1 = scale.x * (local.x + local.width) + offset.x;
  const float y0 = scale.y * local.y + offset.y;
  const float y1 = scale.y * (local.y + local.height) + offset.y;
  UiPlacement p;
  p.rect = {std::min(x0, x1), outputHeight - std::max(y0, y1), std::fabs(x1 - x0),
            std::fabs(y1 - y0)};
  p.scale = std::fabs(scale.y);
  p.flipX = scale.x < 0;
  p.flipY = scale.y < 0;
  return p;
}

CanvasLayout::CanvasLayout()
    : uiRect_(&TypeRegistry::Of<UiRect>()),
      graphic_(&TypeRegistry::Of<Graphic>()),
      shine_(&TypeRegistry::Of<ShineEffect>()),
      canvas_(&TypeRegistry::Of<Canvas>()) {}

const UiRect* CanvasLayout::FindRect(const GameObject& go) const {
  for (const auto& c : go.components())
    if (&c->type() == uiRect_) return static_cast<const UiRect*>(c.get());
  return nullptr;
}

void CanvasLayout::SortRootCanvases(const std::vector<Canvas*>& canvases,
                                    std::vector<Canvas*>& out) const {
  out.clear();
  for (Canvas* canvas : canvases) {
    if (!canvas->isActiveAndEnabled()) continue;
    bool nested = false;
    for (const GameObject* p = canvas->gameObject().parent(); p && !nested; p = p->parent())
      for (const auto& c : p->components())
        if (&c->type() == canvas_) nested = true;
    if (!nested) out.push_back(canvas);
  }
  // Insertion sort: stable, a handful of canvases, no scratch buffer.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j)
      std::swap(out[j - 1], out[j]);
}

UiFrame CanvasLayout::FrameOf(const GameObject& object, const Vec2* outputSize) {
  // The chain from the object up to its canvas (or to its top object when there is none).
  std::vector<const GameObject*> chain;
  const Canvas* canvas = nullptr;
  for (const GameObject* o = &object; o; o = o->parent()) {
    chain.push_back(o);
    if ((canvas = o->GetComponent<Canvas>())) break;
  }
  const Vec2 reference = canvas ? canvas->referenceResolution : Vec2{1080, 1920};
  UiFrame frame = UiFrame::Root(reference, outputSize ? *outputSize : reference);
  // The canvas itself covers the whole view; an object without one is laid out from its top.
  const size_t start = canvas ? chain.size() - 1 : chain.size();
  for (size_t i = start; i-- > 0;)
    frame = frame.Child(chain[i]->GetComponent<UiRect>(), chain[i]->transform());
  return frame;
}

UiPlacement CanvasLayout::PlacementOf(const GameObject& object, Vec2 outputSize) {
  UiPlacement p = FrameOf(object, &outputSize).Place();
  for (const auto& c : object.components())
    if (c->enabled())
      if (const auto* g = dynamic_cast<const Graphic*>(c.get())) {
        p.graphic = g;
        break;
      }
  return p;
}

}  // namespace heelwell::engine
