// Trigger contact detection per frame: one tool-sized trigger moving among many resting colliders.
// Goals: at most 0.1 ms among 1,000 and 1 ms among 10,000, growing about linearly.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "support/test_world.hpp"

namespace {

using namespace heelwell;

// Colliders on a square grid at constant density (1.5 units apart, boxes and circles, some
// turned), so a larger scene is a wider scene, as more targets on more feet would be.
void BuildScene(engine::World& world, int count, bool restingAreTriggers) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    engine::GameObject* go = world.CreateGameObject("Target");
    go->transform().SetLocalPosition({1.5f * static_cast<float>(i % side),
                                     1.5f * static_cast<float>(i / side), 0});
    go->transform().SetLocalEulerAngles({0, 0, i % 7 == 0 ? 30.0f : 0.0f});
    engine::Collider2D* c;
    if (i % 2 == 0)
      c = go->AddComponent<engine::BoxCollider2D>();
    else
      c = go->AddComponent<engine::CircleCollider2D>();
    c->SetTrigger(restingAreTriggers);
  }
}

void RunMovingTrigger(benchmark::State& state, bool restingAreTriggers) {
  const int count = static_cast<int>(state.range(0));
  testing::TestWorld tw;
  engine::World& world = tw.world();
  BuildScene(world, count, restingAreTriggers);
  engine::GameObject* tool = world.CreateGameObject("Tool");
  auto* trigger = tool->AddComponent<engine::CircleCollider2D>();
  trigger->SetTrigger(true);
  trigger->SetRadius(0.8f);
  engine::Physics2D& physics = *world.GetSystem<engine::Physics2D>();
  physics.PhysicsStep(world);  // first sort of the scene, as in the frame after loading

  const float extent = 1.5f * std::ceil(std::sqrt(static_cast<float>(count)));
  float t = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    // The finger sweeps a circle across the scene, a little every frame.
    t += 0.01f;
    tool->transform().SetLocalPosition({extent * (0.5f + 0.4f * std::cos(t)),
                                       extent * (0.5f + 0.4f * std::sin(t)), 0});
    physics.PhysicsStep(world);
    contacts += physics.ContactCount();
  }
  state.counters["contacts_per_frame"] =
      benchmark::Counter(static_cast<double>(contacts) / static_cast<double>(state.iterations()));
  state.SetComplexityN(count);
}

void BM_OneMovingTriggerAmongRestingColliders(benchmark::State& state) {
  RunMovingTrigger(state, false);
}
BENCHMARK(BM_OneMovingTriggerAmongRestingColliders)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The same with every resting collider a trigger too (all of them are then swept against each
// other); for comparison.
void BM_OneMovingTriggerAmongRestingTriggers(benchmark::State& state) {
  RunMovingTrigger(state, true);
}
BENCHMARK(BM_OneMovingTriggerAmongRestingTriggers)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
