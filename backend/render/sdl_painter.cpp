/*
 * Draws through an SDL_Renderer on behalf of the Painter interface. Upright rectangles and
 * textures are snapped to whole pixels and go through SDL's rectangle calls, while turned ones
 * become two triangles in Quadrangle. Blend mode, draw colour and texture tint are state that SDL
 * keeps between calls, so each drawing method sets what it relies on first. The renderer is
 * borrowed: it has to outlive the painter and the textures made from it.
 */
#include "backend/render/sdl_painter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace heelwell::backend {
namespace {

// Owns its SDL_Texture and destroys it, so it must be gone before the renderer is.
class SdlTexture : public PaintTexture {
 public:
  explicit SdlTexture(SDL_Texture* t) : texture(t) {}
  ~SdlTexture() override { SDL_DestroyTexture(texture); }
  SDL_Texture* texture;
};

SDL_Color ToSdl(Rgba c) {
  return {c.r, c.g, c.b, c.a};
}

// Edges rounded to the nearest pixel, as the compositor does, so a window and a headless frame
// cover the same pixels (SDL's software renderer would cut fractions off instead).
SDL_Rect Pixels(const PixelRect& r) {
  // Rounds both edges rather than the width, so neighbours meet without gap or overlap: x 10.4
  // with w 5.3 covers 10 to 16, and a rectangle starting at 15.7 begins at 16. floor(v + 0.5)
  // sends halves the same way on both sides of zero (-2.5 gives -2).
  const int x0 = static_cast<int>(std::floor(r.x + 0.5f));
  const int y0 = static_cast<int>(std::floor(r.y + 0.5f));
  const int x1 = static_cast<int>(std::floor(r.x + r.w + 0.5f));
  const int y1 = static_cast<int>(std::floor(r.y + r.h + 0.5f));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Builds the corners around the quad's centre and then turns them; with y pointing down, a
// positive angle turns clockwise. `fill` cuts the right edge and the texture's u alike: w 100 at
// fill 0.25 spans -50 to -25 and shows the left quarter unsquashed. A null texture gives plain
// colour.
void Quadrangle(SDL_Renderer* r, SDL_Texture* texture, const Quad& q, float fill, Rgba color) {
  const float rad = q.angle * 3.14159265358979f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float x0 = -q.w / 2, x1 = -q.w / 2 + q.w * fill, y0 = -q.h / 2, y1 = q.h / 2;
  const SDL_Color c = ToSdl(color);
  auto corner = [&](float x, float y, float u, float v) {
    return SDL_Vertex{{q.cx + x * cs - y * sn, q.cy + x * sn + y * cs}, c, {u, v}};
  };
  const SDL_Vertex vertices[4] = {corner(x0, y0, 0, 0), corner(x1, y0, fill, 0),
                                  corner(x1, y1, fill, 1), corner(x0, y1, 0, 1)};
  const int indices[6] = {0, 1, 2, 2, 3, 0};
  SDL_RenderGeometry(r, texture, vertices, 4, indices, 6);
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    linear_ = !(info.flags & SDL_RENDERER_SOFTWARE);
    // A renderer that reports 0 states no limit, so the member keeps its initial value. Otherwise
    // the smaller side counts, as one number has to hold for both directions.
    if (info.max_texture_width > 0 && info.max_texture_height > 0)
      maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
  }
}

// The surface is only read and stays the caller's to free.
std::unique_ptr<PaintTexture> SdlPainter::MakeTexture(SDL_Surface* surface) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  auto made = std::make_unique<SdlTexture>(t);
  made->width = surface->w;
  made->height = surface->h;
  return made;
}

void SdlPainter::OutputSize(int* width, int* height) {
  // 0x0 stands for failure, and ReadPixels refuses it.
  if (SDL_GetRendererOutputSize(renderer_, width, height) != 0) *width = *height = 0;
}

void SdlPainter::Clear(Rgba color) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, 255);
  SDL_RenderClear(renderer_);
}

void SdlPainter::SetClip(const IntRect* clip) {
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SdlPainter::FillRect(const PixelRect& dst, Rgba color) {
  // An opaque fill gives the same result unblended.
  SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  const SDL_Rect r = Pixels(dst);
  // A sliver can round away: x 10.1 with w 0.3 has both edges at 10 and draws nothing.
  if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
}

void SdlPainter::FillQuad(const Quad& quad, float fill, Rgba color) {
  // Without a texture, the geometry call blends by the renderer's draw mode, which Clear or an
  // opaque FillRect may have left at NONE.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  Quadrangle(renderer_, nullptr, quad, fill, color);
}

void SdlPainter::DrawTexture(const PaintTexture& texture, const IntRect* src, const PixelRect& dst,
                             Rgba tint) {
  // The cast is unchecked: the texture must come from this class's MakeTexture, not from another
  // painter.
  SDL_Texture* t = static_cast<const SdlTexture&>(texture).texture;
  // The tint stays on the texture after the call, and a cached texture may be drawn next in
  // another colour, so it is set every time.
  SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(t, tint.a);
  const SDL_Rect d = Pixels(dst);
  if (d.w <= 0 || d.h <= 0) return;
  if (!src) {
    SDL_RenderCopy(renderer_, t, nullptr, &d);
    return;
  }
  const SDL_Rect s{src->x, src->y, src->w, src->h};
  SDL_RenderCopy(renderer_, t, &s, &d);
}

void SdlPainter::DrawTextureQuad(const PaintTexture& texture, const Quad& quad, float fill,
                                 Rgba tint) {
  SDL_Texture* t = static_cast<const SdlTexture&>(texture).texture;
  // The tint travels in the vertices.
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  Quadrangle(renderer_, t, quad, fill, tint);
}

void SdlPainter::Present() {
  SDL_RenderPresent(renderer_);
}

// Reads the current render target, so a window's frame must be read after drawing and before
// Present. On false, `out` may already be resized and blank.
bool SdlPainter::ReadPixels(Image& out) {
  int w = 0, h = 0;
  OutputSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0)
    return false;
  // Byte 3 of each RGBA pixel is its alpha; what blending left there is replaced to make the image
  // opaque.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

}  // namespace heelwell::backend
