/*
 * Fits the largest 9:16 rectangle into the output and centres it, then derives the scales that
 * place world and canvas points inside it. The constructor does all the fitting, so a new window
 * size, camera or canvas size needs a new object.
 */
#include "backend/render/view_mapping.hpp"

#include <algorithm>
#include <cmath>

namespace heelwell::backend {

ViewMapping::ViewMapping(int outputWidth, int outputHeight, const engine::RenderList& list)
    : cameraCenter_(list.cameraCenter) {
  const float w = static_cast<float>(std::max(outputWidth, 1));
  const float h = static_cast<float>(std::max(outputHeight, 1));
  // For 1920x1080 the height stays 1080, the width is 607.5 rounded to 608, and the left bar is
  // (1920 - 608) / 2 = 656.
  if (w / h > kGameAspect) {  // wider than the game: bars left and right
    vh_ = static_cast<int>(h);
    vw_ = std::max(1, static_cast<int>(std::lround(h * kGameAspect)));
    vx_ = static_cast<int>(std::lround((w - static_cast<float>(vw_)) / 2));
  } else {  // taller: bars above and below
    vw_ = static_cast<int>(w);
    vh_ = std::max(1, static_cast<int>(std::lround(w / kGameAspect)));
    vy_ = static_cast<int>(std::lround((h - static_cast<float>(vh_)) / 2));
  }
  const float halfHeight = list.cameraHalfHeight > 0 ? list.cameraHalfHeight : 5.0f;
  // The half height covers half the view, so 1920 pixels at half height 5 give 192 pixels per
  // unit.
  pixelsPerUnit_ = static_cast<float>(vh_) / (2 * halfHeight);
  const float cw = list.canvasSize.x > 0 ? list.canvasSize.x : 1080.0f;
  const float ch = list.canvasSize.y > 0 ? list.canvasSize.y : 1920.0f;
  canvasScale_ = {static_cast<float>(vw_) / cw, static_cast<float>(vh_) / ch};
}

engine::Vec2 ViewMapping::WorldToPixel(engine::Vec2 world) const {
  // The camera centre lands mid-view; y is subtracted because world y points up.
  return {static_cast<float>(vx_) + static_cast<float>(vw_) / 2 +
              (world.x - cameraCenter_.x) * pixelsPerUnit_,
          static_cast<float>(vy_) + static_cast<float>(vh_) / 2 -
              (world.y - cameraCenter_.y) * pixelsPerUnit_};
}

engine::Vec2 ViewMapping::CanvasToPixel(engine::Vec2 canvas) const {
  return {static_cast<float>(vx_) + canvas.x * canvasScale_.x,
          static_cast<float>(vy_) + canvas.y * canvasScale_.y};
}

}  // namespace heelwell::backend
