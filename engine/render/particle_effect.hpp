#pragma once
// A burst of small sprites at its object's position: lifetime, speed, spread, gravity and fade,
// authored per effect; one constant start colour.
#include "engine/core/game_object.hpp"
#include "engine/render/render_list.hpp"
#include "engine/render/sprite.hpp"

namespace heelwell::engine {

class ParticleEffect : public Component, public Renderable {
 public:
  const Sprite* sprite = nullptr;
  Color startColor{};
  int count = 20;         // particles per burst
  float lifetime = 0.8f;  // seconds
  float speed = 2;        // world units a second
  float spread = 360;     // degrees around `direction`
  float direction = 90;   // degrees, 90 = up
  float gravity = 0;      // world units a second squared, downwards
  float size = 0.15f;     // world units
  bool fade = true;
  bool playOnEnable = true;
  bool loop = false;  // a new burst when the last one ends
  int sortingOrder = 50;

  // Reduced motion (World::reducedMotion): the share of a particle's flight at which a still
  // burst shows it.
  static constexpr float kStillFlight = 0.4f;

  static void Describe(TypeInfo<ParticleEffect>& t);
  void Play();
  void Stop();
  bool isPlaying() const { return !particles_.empty(); }
  size_t aliveCount() const { return particles_.size(); }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void CollectRenderItems(RenderItemSink& out) const override;

 private:
  struct Particle {
    Vec2 position, velocity;
    float age;
  };
  std::vector<Particle> particles_;
  uint64_t bursts_ = 0;
};

}  // namespace heelwell::engine
