#include "engine/render/particle_effect.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/util/fnv1a.hpp"

namespace heelwell::engine {

void ParticleEffect::Describe(TypeInfo<ParticleEffect>& t) {
  t.Field("sprite", &ParticleEffect::sprite)
      .Field("startColor", &ParticleEffect::startColor)
      .Field("count", &ParticleEffect::count)
      .Field("lifetime", &ParticleEffect::lifetime)
      .Field("speed", &ParticleEffect::speed)
      .Field("spread", &ParticleEffect::spread)
      .Field("direction", &ParticleEffect::direction)
      .Field("gravity", &ParticleEffect::gravity)
      .Field("size", &ParticleEffect::size)
      .Field("fade", &ParticleEffect::fade)
      .Field("playOnEnable", &ParticleEffect::playOnEnable)
      .Field("loop", &ParticleEffect::loop)
      .Field("sortingOrder", &ParticleEffect::sortingOrder)
      .Method("Play", &ParticleEffect::Play)
      .Method("Stop", &ParticleEffect::Stop);
}

static const Registrar<ParticleEffect> kRegisterParticles("ParticleEffect");

void ParticleEffect::Play() {
  // Looks only: a stream of its own, so bursts never shift the game's random draws.
  // Seeded by where the effect is in the scene, not by its handle, whose number depends on what
  // the process made before.
  uint64_t seed =
      world().random().seed() ^ (engine::Fnv1a64::Of(gameObject().name()) << 20) ^ bursts_++;
  Random random(seed);
  const Vec2 origin = transform().position().xy();
  const int n = std::clamp(count, 0, 2000);
  particles_.reserve(particles_.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float angle = (direction + random.Range(-spread / 2, spread / 2)) * kDegToRad;
    const float v = speed * random.Range(0.6f, 1.0f);
    const Vec2 velocity{std::cos(angle) * v, std::sin(angle) * v};
    // Reduced motion: the burst as a still picture, each particle where it would be part way
    // through its flight.
    if (world().reducedMotion)
      particles_.push_back({origin + velocity * (lifetime * kStillFlight), {0, 0}, 0});
    else
      particles_.push_back({origin, velocity, 0});
  }
}

void ParticleEffect::Stop() {
  particles_.clear();
}

void ParticleEffect::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleEffect::OnDisable() {
  particles_.clear();
}

void ParticleEffect::Update() {
  // A looping effect's still burst stays as it is while motion is reduced: no new bursts.
  if (world().reducedMotion && loop) return;
  const float dt = world().time().deltaTime;
  for (Particle& p : particles_) {
    p.age += dt;
    p.position = p.position + p.velocity * dt;
    p.velocity.y -= gravity * dt;
  }
  std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });
  if (loop && particles_.empty()) Play();
}

void ParticleEffect::CollectRenderItems(RenderItemSink& out) const {
  const float depth = transform().position().z;
  for (const Particle& p : particles_) {
    RenderItem& item = out.Add();
    item.kind = sprite ? RenderItem::Kind::Sprite : RenderItem::Kind::Rect;
    item.sprite = sprite;
    item.color = startColor;
    if (fade && lifetime > 0) item.color.a *= 1 - p.age / lifetime;
    item.center = p.position;
    item.size = {size, size};
    item.sortingOrder = sortingOrder;
    item.depth = depth;
    item.source = &gameObject();
  }
}

}  // namespace heelwell::engine
