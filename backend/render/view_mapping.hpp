#pragma once
// Where the game's 9:16 view sits in a window of any shape, and how world units and canvas
// pixels land on window pixels. It follows the main camera's letterboxing, so what is drawn lines
// up with where the pointer is read.
#include "engine/core/math.hpp"
#include "engine/render/render_list.hpp"

namespace heelwell::backend {

class ViewMapping {
 public:
  static constexpr float kGameAspect = 9.0f / 16.0f;  // width / height

  // `outputWidth` x `outputHeight`: the drawing surface in pixels.
  ViewMapping(int outputWidth, int outputHeight, const engine::RenderList& list);

  // The letterboxed game view in whole pixels; the bars lie outside it.
  int viewportX() const { return vx_; }
  int viewportY() const { return vy_; }
  int viewportWidth() const { return vw_; }
  int viewportHeight() const { return vh_; }

  float pixelsPerUnit() const { return pixelsPerUnit_; }
  engine::Vec2 canvasScale() const { return canvasScale_; }

  // Centre of a world point (y up) or a canvas point (y down) in output pixels (y down).
  engine::Vec2 WorldToPixel(engine::Vec2 world) const;
  engine::Vec2 CanvasToPixel(engine::Vec2 canvas) const;

 private:
  int vx_ = 0, vy_ = 0, vw_ = 0, vh_ = 0;
  float pixelsPerUnit_ = 1;
  engine::Vec2 cameraCenter_;
  engine::Vec2 canvasScale_{1, 1};
};

}  // namespace heelwell::backend
