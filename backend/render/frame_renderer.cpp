#include "backend/render/frame_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "backend/render/view_mapping.hpp"

namespace heelwell::backend {
namespace {

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

Rgba ToRgba(engine::Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

// An item's place in output pixels.
struct Placement {
  Quad quad;  // centre, size, clockwise angle
  bool flipX, flipY;
};

Placement Place(const engine::RenderItem& item, const ViewMapping& view) {
  Placement p{};
  engine::Vec2 c, scale;
  if (item.space == engine::RenderSpace::World) {
    c = view.WorldToPixel(item.center);
    scale = {view.pixelsPerUnit(), view.pixelsPerUnit()};
  } else {
    c = view.CanvasToPixel(item.center);
    scale = view.canvasScale();
  }
  // Counter-clockwise in the game is clockwise negated on a y-down screen.
  p.quad = {c.x, c.y, item.size.x * scale.x, item.size.y * scale.y, -item.rotation};
  p.flipX = item.flipX;
  p.flipY = item.flipY;
  // A negative size (a mirrored scale) is a flip.
  if (p.quad.w < 0) p.quad.w = -p.quad.w, p.flipX = !p.flipX;
  if (p.quad.h < 0) p.quad.h = -p.quad.h, p.flipY = !p.flipY;
  return p;
}

PixelRect Box(const Quad& q) {
  return {q.cx - q.w / 2, q.cy - q.h / 2, q.w, q.h};
}

}  // namespace

FrameRenderer::FrameRenderer(Painter& painter, std::vector<std::filesystem::path> fontDirs)
    : painter_(painter), sprites_(painter), texts_(painter, std::move(fontDirs)) {}

void FrameRenderer::ClearCaches() {
  sprites_.Clear();
  texts_.Clear();
}

void FrameRenderer::Draw(const engine::RenderList& list) {
  sprites_.BeginFrame();
  texts_.BeginFrame();
  int width = 0, height = 0;
  painter_.OutputSize(&width, &height);
  const ViewMapping view(width, height, list);

  painter_.SetClip(nullptr);
  painter_.Clear(ToRgba(kLetterboxColor));
  const IntRect viewport{view.viewportX(), view.viewportY(), view.viewportWidth(),
                         view.viewportHeight()};
  Rgba clear = ToRgba(list.clearColor);
  clear.a = 255;
  painter_.FillRect({static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                     static_cast<float>(viewport.w), static_cast<float>(viewport.h)},
                    clear);
  // Nothing spills onto the bars: the game is only what its view shows.
  painter_.SetClip(&viewport);
  for (const engine::RenderItem& item : list.items) DrawItem(item, view);
  painter_.SetClip(nullptr);
}

int FrameRenderer::FittedSize(const std::string& text, int largest, int smallest, int width,
                              float height) {
  const auto key = std::make_tuple(text, largest, smallest, width, static_cast<int>(height));
  if (auto it = fitted_.find(key); it != fitted_.end()) return it->second;
  // Bounded like the text cache: a language change or a new window size starts it anew.
  if (fitted_.size() > 4096) fitted_.clear();
  const int px = FittedPixelSize([&](int size) { return texts_.Measure(text, size, width); },
                                 largest, smallest, width, height);
  fitted_.emplace(key, px);
  return px;
}

int FrameRenderer::LabelPixelSize(const engine::RenderItem& item, const ViewMapping& view,
                                  int width, float height) {
  const int pixelSize = static_cast<int>(std::lround(item.fontSize * view.canvasScale().y));
  if (!(item.minFontSize > 0 && item.minFontSize < item.fontSize && width > 0)) return pixelSize;
  return FittedSize(item.text, pixelSize,
                    static_cast<int>(std::lround(item.minFontSize * view.canvasScale().y)), width,
                    height);
}

void FrameRenderer::DrawItem(const engine::RenderItem& item, const ViewMapping& view) {
  const Rgba color = ToRgba(item.color);
  const float fill = engine::Clamp01(item.fillAmount);
  if (color.a == 0 || fill <= 0) return;
  const Placement p = Place(item, view);
  const Quad& q = p.quad;
  const bool turned = std::fabs(q.angle) > 0.01f;

  // A label's rectangle only places and wraps it; one without a size is centred on its point.
  if (item.kind == engine::RenderItem::Kind::Text) {
    const int width = static_cast<int>(std::lround(q.w));
    const PaintTexture* t =
        texts_.Get(item.text, LabelPixelSize(item, view, width, q.h), width, item.align);
    if (!t) return;
    const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
    const float left = item.align < 0   ? q.cx - q.w / 2
                       : item.align > 0 ? q.cx + q.w / 2 - tw
                                        : q.cx - tw / 2;
    // Whole pixels keep glyphs crisp.
    const PixelRect dst{std::round(left), std::round(q.cy - th / 2), tw, th};
    if (turned)
      painter_.DrawTextureQuad(*t, {dst.x + tw / 2, dst.y + th / 2, tw, th, q.angle}, 1, color);
    else
      painter_.DrawTexture(*t, nullptr, dst, color);
    return;
  }

  if (!(q.w > 0) || !(q.h > 0)) return;
  if (item.kind == engine::RenderItem::Kind::Rect || !item.sprite) {
    // An image without a picture is a plain rectangle of its colour.
    if (turned) {
      painter_.FillQuad(q, fill, color);
      return;
    }
    PixelRect dst = Box(q);
    dst.w *= fill;
    painter_.FillRect(dst, color);
    return;
  }

  const PaintTexture* t = sprites_.Get(*item.sprite, q.w, q.h, p.flipX, p.flipY);
  if (!t) return;
  if (turned) {
    painter_.DrawTextureQuad(*t, q, fill, color);
    return;
  }
  const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  PixelRect dst = Box(q);
  // Rasterised at this very size: copy it pixel for pixel.
  if (std::fabs(q.w - tw) < 1 && std::fabs(q.h - th) < 1)
    dst = {std::round(q.cx - tw / 2), std::round(q.cy - th / 2), tw, th};
  if (fill >= 1) {
    painter_.DrawTexture(*t, nullptr, dst, color);
    return;
  }
  const IntRect src{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), t->height};
  dst.w *= static_cast<float>(src.w) / tw;  // the same share of the picture as of its place
  painter_.DrawTexture(*t, &src, dst, color);
}

}  // namespace heelwell::backend
