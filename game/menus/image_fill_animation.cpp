/*
 * Advances its own clock by the frame time and writes the interpolated key value to an image.
 * Enabling the component restarts the clock.
 */
#include "game/menus/image_fill_animation.hpp"

#include "engine/core/world.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<ImageFillAnimation> kRegister("ImageFillAnimation");
}  // namespace

void ImageFillAnimation::Describe(engine::TypeInfo<ImageFillAnimation>& t) {
  t.Field("target", &ImageFillAnimation::target)
      .Field("keys", &ImageFillAnimation::keys)
      .Check([](const ImageFillAnimation& a, engine::CheckContext& ctx) {
        if (a.keys.empty()) ctx.Missing("keys (time, fill amount)");
        // Equal times pass; the negated comparison also rejects a time that is not a number.
        for (size_t i = 1; i < a.keys.size(); ++i)
          if (!(a.keys[i].x >= a.keys[i - 1].x)) ctx.Error("keys must be in rising time order");
        if (!a.target && !a.GetComponent<engine::Image>()) ctx.Missing("target (an Image)");
      });
}

// Without keys the image is full. With keys (0, 0) and (2, 1), time 0.5 gives 0 + 1 * 0.5 / 2 =
// 0.25, and time 3 gives 1.
float ImageFillAnimation::FillAt(float time) const {
  if (keys.empty()) return 1;
  if (time <= keys.front().x) return keys.front().y;
  for (size_t i = 1; i < keys.size(); ++i) {
    const engine::Vec2 a = keys[i - 1], b = keys[i];
    if (time < b.x) return b.x > a.x ? a.y + (b.y - a.y) * (time - a.x) / (b.x - a.x) : b.y;
  }
  return keys.back().y;
}

void ImageFillAnimation::OnEnable() {
  // Applied at once, so the old fill does not linger until the next Update.
  time_ = 0;
  Apply();
}

void ImageFillAnimation::Update() {
  time_ += world().time().deltaTime;
  Apply();
}

void ImageFillAnimation::Apply() {
  engine::Image* image = target ? target.Get() : GetComponent<engine::Image>();
  if (image) image->fillAmount = FillAt(time_);
}

}  // namespace heelwell::game
