#include "backend/render/frame_renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "backend/render/view_mapping.hpp"

namespace heelwell::backend {
namespace {

Uint8 Byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_Color ToSdl(engine::Color c) {
  return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

// An item's place in output pixels: centre, size and clockwise angle (SDL's sense).
struct Placement {
  float cx, cy, w, h, angle;
  bool flipX, flipY;
};

Placement Place(const engine::RenderItem& item, const ViewMapping& view) {
  Placement p{};
  if (item.space == engine::RenderSpace::World) {
    const engine::Vec2 c = view.WorldToPixel(item.center);
    p = {c.x,   c.y,  item.size.x * view.pixelsPerUnit(), item.size.y * view.pixelsPerUnit(), 0,
         false, false};
  } else {
    const engine::Vec2 c = view.CanvasToPixel(item.center);
    p = {c.x,   c.y,  item.size.x * view.canvasScale().x, item.size.y * view.canvasScale().y, 0,
         false, false};
  }
  // Counter-clockwise in the game is clockwise negated on a y-down screen.
  p.angle = -item.rotation;
  p.flipX = item.flipX;
  p.flipY = item.flipY;
  // A negative size (a mirrored scale) is a flip.
  if (p.w < 0) p.w = -p.w, p.flipX = !p.flipX;
  if (p.h < 0) p.h = -p.h, p.flipY = !p.flipY;
  return p;
}

// A rotated rectangle, filled from its left edge by `fill`, textured or plain.
void DrawQuad(SDL_Renderer* r, SDL_Texture* texture, const Placement& p, float fill,
              SDL_Color color) {
  const float rad = p.angle * engine::kDegToRad;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float x0 = -p.w / 2, x1 = -p.w / 2 + p.w * fill, y0 = -p.h / 2, y1 = p.h / 2;
  auto corner = [&](float x, float y, float u, float v) {
    return SDL_Vertex{{p.cx + x * cs - y * sn, p.cy + x * sn + y * cs}, color, {u, v}};
  };
  const SDL_Vertex vertices[4] = {corner(x0, y0, 0, 0), corner(x1, y0, fill, 0),
                                  corner(x1, y1, fill, 1), corner(x0, y1, 0, 1)};
  const int indices[6] = {0, 1, 2, 2, 3, 0};
  SDL_RenderGeometry(r, texture, vertices, 4, indices, 6);
}

}  // namespace

FrameRenderer::FrameRenderer(SDL_Renderer* renderer, bool linearScaling,
                             std::vector<std::filesystem::path> fontDirs)
    : renderer_(renderer),
      sprites_(renderer, linearScaling),
      texts_(renderer, std::move(fontDirs)) {}

void FrameRenderer::ClearCaches() {
  sprites_.Clear();
  texts_.Clear();
}

void FrameRenderer::Draw(const engine::RenderList& list, int outputWidth, int outputHeight) {
  sprites_.BeginFrame();
  texts_.BeginFrame();
  const ViewMapping view(outputWidth, outputHeight, list);

  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const SDL_Color bars = ToSdl(kLetterboxColor);
  SDL_SetRenderDrawColor(renderer_, bars.r, bars.g, bars.b, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect viewport{view.viewportX(), view.viewportY(), view.viewportWidth(),
                          view.viewportHeight()};
  const SDL_Color clear = ToSdl(list.clearColor);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderFillRect(renderer_, &viewport);

  // Nothing spills onto the bars: the game is only what its view shows.
  SDL_RenderSetClipRect(renderer_, &viewport);
  for (const engine::RenderItem& item : list.items) DrawItem(item, view);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void FrameRenderer::DrawItem(const engine::RenderItem& item, const ViewMapping& view) {
  const SDL_Color color = ToSdl(item.color);
  const float fill = engine::Clamp01(item.fillAmount);
  if (color.a == 0 || fill <= 0) return;
  const Placement p = Place(item, view);
  if (!(p.w > 0) || !(p.h > 0)) return;
  const bool turned = std::fabs(p.angle) > 0.01f;

  if (item.kind == engine::RenderItem::Kind::Text) {
    const float pixelSize = item.fontSize * view.canvasScale().y;
    const CachedTexture* t = texts_.Get(item.text, static_cast<int>(std::lround(pixelSize)),
                                        static_cast<int>(std::lround(p.w)), item.align);
    if (!t) return;
    const float left = item.align < 0   ? p.cx - p.w / 2
                       : item.align > 0 ? p.cx + p.w / 2 - static_cast<float>(t->width)
                                        : p.cx - static_cast<float>(t->width) / 2;
    // Whole pixels keep glyphs crisp.
    const SDL_FRect dst{std::round(left), std::round(p.cy - static_cast<float>(t->height) / 2),
                        static_cast<float>(t->width), static_cast<float>(t->height)};
    SDL_SetTextureColorMod(t->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t->texture, color.a);
    if (turned) {
      const SDL_FPoint pivot{p.cx - dst.x, p.cy - dst.y};
      SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, p.angle, &pivot, SDL_FLIP_NONE);
    } else {
      SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
    }
    return;
  }

  if (item.kind == engine::RenderItem::Kind::Rect || !item.sprite) {
    // An image without a picture is a plain rectangle of its colour.
    if (turned) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      DrawQuad(renderer_, nullptr, p, fill, color);
      return;
    }
    SDL_SetRenderDrawBlendMode(renderer_,
                               color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    const SDL_FRect dst{p.cx - p.w / 2, p.cy - p.h / 2, p.w * fill, p.h};
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }

  const CachedTexture* t = sprites_.Get(*item.sprite, p.w, p.h, p.flipX, p.flipY);
  if (!t) return;
  if (turned) {
    SDL_SetTextureColorMod(t->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t->texture, 255);
    DrawQuad(renderer_, t->texture, p, fill, color);
    return;
  }
  SDL_SetTextureColorMod(t->texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(t->texture, color.a);
  SDL_FRect dst{p.cx - p.w / 2, p.cy - p.h / 2, p.w, p.h};
  if (std::fabs(p.w - static_cast<float>(t->width)) < 1 &&
      std::fabs(p.h - static_cast<float>(t->height)) < 1) {
    // Rasterised at this very size: copy it pixel for pixel.
    dst = {std::round(p.cx - static_cast<float>(t->width) / 2),
           std::round(p.cy - static_cast<float>(t->height) / 2), static_cast<float>(t->width),
           static_cast<float>(t->height)};
  }
  if (fill >= 1) {
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
    return;
  }
  const SDL_Rect src{
      0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(t->width) * fill))),
      t->height};
  dst.w *= fill;
  SDL_RenderCopyF(renderer_, t->texture, &src, &dst);
}

}  // namespace heelwell::backend
