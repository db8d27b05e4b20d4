/*
 * Implements Painter on top of an SDL_Renderer that it borrows, so the renderer must outlive it.
 * The two capability queries answer from fields without calling SDL.
 */
#pragma once
// Painting through an SDL_Renderer: the window's path (accelerated where the machine allows).
#include "backend/render/painter.hpp"

namespace heelwell::backend {

class SdlPainter : public Painter {
 public:
  explicit SdlPainter(SDL_Renderer* renderer);  // not owned

  bool linearScaling() const override { return linear_; }
  int maxTextureSize() const override { return maxTextureSize_; }
  std::unique_ptr<PaintTexture> MakeTexture(SDL_Surface* surface) override;
  void OutputSize(int* width, int* height) override;
  void Clear(Rgba color) override;
  void SetClip(const IntRect* clip) override;
  void FillRect(const PixelRect& dst, Rgba color) override;
  void FillQuad(const Quad& quad, float fill, Rgba color) override;
  void DrawTexture(const PaintTexture& texture, const IntRect* src, const PixelRect& dst,
                   Rgba tint) override;
  void DrawTextureQuad(const PaintTexture& texture, const Quad& quad, float fill,
                       Rgba tint) override;
  void Present() override;
  bool ReadPixels(Image& out) override;

 private:
  SDL_Renderer* renderer_;
  bool linear_ = false;
  // SpriteCache clamps its raster request to between 1 and this number, so it must never drop
  // below 1. The 4096 holds until something assigns another value.
  int maxTextureSize_ = 4096;
};

}  // namespace heelwell::backend
