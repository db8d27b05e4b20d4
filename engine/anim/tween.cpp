/*
 * A single position between 0 and 1 drives the tracks: Update moves it by the frame time, settles
 * what happens at the ends according to the loop mode, and Apply blends each track from its start
 * to its end value. The play and pause methods only set the running flag and the direction, so
 * their effect shows at the next Update. SetPosition applies at once, even while paused.
 */
#include "engine/anim/tween.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/render/color_target.hpp"

namespace heelwell::engine {

const EnumDesc& DescribeEnum(Tween::Loop*) {
  static const EnumDesc d{"Loop", {{"Once", 0}, {"Loop", 1}, {"PingPong", 2}}};
  return d;
}

const EnumDesc& DescribeEnum(Tween::Track*) {
  static const EnumDesc d{"Track", {{"Scale", 0}, {"Position", 1}, {"Rotation", 2}, {"Alpha", 3}}};
  return d;
}

void Tween::Key::Describe(TypeInfo<Key>& t) {
  t.Field("track", &Key::track).Field("from", &Key::from).Field("to", &Key::to);
}

void Tween::Describe(TypeInfo<Tween>& t) {
  t.Field("tracks", &Tween::tracks)
      .Field("duration", &Tween::duration)
      .Field("loop", &Tween::loop)
      .Field("playOnStart", &Tween::playOnStart)
      .Field("onFinished", &Tween::onFinished)
      .Method("Play", &Tween::Play)
      .Method("Pause", &Tween::Pause)
      .Method("PlayForward", &Tween::PlayForward)
      .Method("PlayBackward", &Tween::PlayBackward)
      .Check([](const Tween& tw, CheckContext& ctx) {
        // Update divides by the duration and does nothing when it is not positive.
        if (tw.duration <= 0) ctx.Error("duration must be above 0");
        if (tw.tracks.empty()) ctx.Missing("tracks (a tween animates at least one value)");
      });
}

static const Registrar<Tween> kRegisterTween("Tween");

void Tween::Play() {
  playing_ = true;
}
void Tween::Pause() {
  playing_ = false;
}
void Tween::PlayForward() {
  direction_ = 1;
  playing_ = true;
}
void Tween::PlayBackward() {
  direction_ = -1;
  playing_ = true;
}

void Tween::SetPosition(float t) {
  t_ = Clamp01(t);
  Apply();
}

void Tween::Start() {
  if (playOnStart) PlayForward();
}

void Tween::Update() {
  if (!playing_ || duration <= 0) return;
  if (world().reducedMotion && loop != Loop::Once) {
    // No pulsing: the looping tween rests at its start while motion is reduced.
    if (t_ != 0) {
      t_ = 0;
      direction_ = 1;
      Apply();
    }
    return;
  }
  const float speed = world().reducedMotion ? kReducedMotionSpeed : 1;
  // With a duration of 2 s, a frame of 0.1 s moves the position by 0.05, or by 0.2 under reduced
  // motion.
  t_ += direction_ * speed * world().time().deltaTime / duration;
  bool finished = false;
  switch (loop) {
    case Loop::Once:
      // Nothing rewinds here: PlayForward on a tween resting at 1 finishes again at once and
      // raises the event. Call SetPosition(0) first to replay it.
      if (t_ >= 1 || t_ <= 0) {
        t_ = Clamp01(t_);
        playing_ = false;
        finished = true;
      }
      break;
    case Loop::Loop:
      // Whole turns off at once (as exact as one at a time), so no frame length makes it long.
      if (t_ > 1) t_ = t_ - std::ceil(t_) + 1;
      if (t_ < 0) t_ = t_ - std::floor(t_);
      // Wrapping an infinite position gives NaN, which would otherwise reach the transform.
      if (!std::isfinite(t_)) t_ = 0;
      break;
    case Loop::PingPong:
      if (t_ > 1) {
        // The overshoot is reflected, not dropped: 1.2 becomes 0.8 on the way back.
        t_ = 2 - t_;
        direction_ = -1;
      } else if (t_ < 0) {
        t_ = -t_;
        direction_ = 1;
      }
      break;
  }
  Apply();
  // Raised last, so a listener finds the end pose applied and the tween stopped, and may start it
  // again.
  if (finished) onFinished.Raise();
}

void Tween::Apply() {
  Transform& tr = transform();
  for (const Key& k : tracks) {
    // Whole vectors are written, so a track sets all three axes, and a later track of the same
    // kind overrides an earlier one.
    const Vec3 v = k.from + (k.to - k.from) * t_;
    switch (k.track) {
      case Track::Scale:
        tr.SetLocalScale(v);
        break;
      case Track::Position:
        tr.SetLocalPosition(v);
        break;
      case Track::Rotation:
        tr.SetLocalEulerAngles(v);
        break;
      case Track::Alpha:
        for (const auto& c : gameObject().components())
          if (auto* target = dynamic_cast<ColorTarget*>(c.get())) {
            Color col = target->GetColor();
            col.a = v.x;
            target->SetColor(col);
          }
        break;
    }
  }
}

}  // namespace heelwell::engine
