#pragma once
// What the frame renderer needs from a drawing surface: textures made from SDL surfaces, filled
// and textured rectangles (turned or not), read-back of the frame. Two painters exist: SDL's
// renderer for the window (GPU when there is one) and the game's own compositor for headless
// frames, which is several times quicker than SDL's software renderer on busy scenes.
#include <cstdint>
#include <memory>

#include "backend/images/image.hpp"
#include "backend/render/sdl_fwd.hpp"

namespace heelwell::backend {

struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};
struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
};
// A rectangle of `w` x `h` output pixels around (cx, cy), turned `angle` degrees clockwise.
struct Quad {
  float cx = 0, cy = 0, w = 0, h = 0, angle = 0;
};

class PaintTexture {
 public:
  virtual ~PaintTexture() = default;
  int width = 0, height = 0;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // Smooth scaling of textures (hardware) rather than nearest (software).
  virtual bool linearScaling() const = 0;
  virtual int maxTextureSize() const = 0;
  // A texture with the surface's pixels (straight alpha, any format); null when it cannot be
  // made (SDL_GetError says why).
  virtual std::unique_ptr<PaintTexture> MakeTexture(SDL_Surface* surface) = 0;

  // The drawing surface's size in pixels this frame.
  virtual void OutputSize(int* width, int* height) = 0;
  virtual void Clear(Rgba color) = 0;  // the whole surface, opaque
  virtual void SetClip(const IntRect* clip) = 0;
  virtual void FillRect(const PixelRect& dst, Rgba color) = 0;
  // Filled from the quad's left edge by `fill` (0..1).
  virtual void FillQuad(const Quad& quad, float fill, Rgba color) = 0;
  // `src` in texels, null for the whole texture; `tint` multiplies colour and alpha.
  virtual void DrawTexture(const PaintTexture& texture, const IntRect* src, const PixelRect& dst,
                           Rgba tint) = 0;
  virtual void DrawTextureQuad(const PaintTexture& texture, const Quad& quad, float fill,
                               Rgba tint) = 0;
  virtual void Present() = 0;
  // The current frame as opaque RGBA.
  virtual bool ReadPixels(Image& out) = 0;
};

}  // namespace heelwell::backend
