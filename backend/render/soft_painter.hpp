#pragma once
// The game's own compositor for headless frames: premultiplied-alpha blending with nearest
// sampling into a plain ARGB frame buffer.
//
// Design: textures are premultiplied once when made, and each row remembers where its visible
// pixels start and end, so transparent margins of sprites cost nothing and the blend is one
// multiply per channel pair. Fully opaque, untinted textures drawn at their size are row
// copies. Rounding of edges is to the nearest pixel centre, so rectangles that touch in the
// game touch on screen. SDL only provides the pictures (SDL_image, SDL_ttf) and reads them in.
#include <cstdint>
#include <vector>

#include "backend/render/painter.hpp"

namespace heelwell::backend {

class SoftPainter : public Painter {
 public:
  SoftPainter(int width, int height);

  bool linearScaling() const override { return false; }
  int maxTextureSize() const override { return 8192; }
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
  void Present() override {}
  bool ReadPixels(Image& out) override;

 private:
  // Calls row(rowPixels, from, to, u, v, du, dv) for each row's run inside the quad.
  template <class Row>
  void ScanQuad(const Quad& quad, float fill, Row row);

  int width_, height_;
  std::vector<uint32_t> pixels_;  // 0xAARRGGBB, rows from the top
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
  std::vector<int> columns_;   // scratch: source column of each destination column
  std::vector<uint32_t> row_;  // scratch: a row of texels to blend
};

}  // namespace heelwell::backend
