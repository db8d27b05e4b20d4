// Trigger contact detection per frame: one tool-sized trigger moving among many resting colliders,
// beside Box2D 2.4 on the same scene (static bodies, the tool a dynamic sensor body moved by hand
// every step); then a tenth or a half of all colliders moving every frame, beside Box2D with those
// as dynamic sensor bodies. Goals: at 10,000 colliders at most Box2D's time, and linear to
// 100,000 (100k / 10k at most 12). Also the press (which colliders hold a point) and the teardown
// of a scene full of contacts, both linear.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "support/goals.hpp"
#include "support/test_world.hpp"

#if HEELWELL_PEER_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

using namespace heelwell;

// Colliders on a square grid at constant density (1.5 units apart, unit boxes and circles, one
// in seven turned by 30 degrees), so a larger scene is a wider scene, as more targets on more feet
// would be.
struct Placement {
  float x, y, degrees;
  bool box;
};
// The kind and the turn follow the place in the square, so every size has the same neighbourhoods.
struct GridPlace {
  int column, row;
};
GridPlace GridPlaceOf(int i, int count) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  return {i % side, i / side};
}
Placement PlacementOf(int i, int count) {
  const auto [column, row] = GridPlaceOf(i, count);
  return {1.5f * static_cast<float>(column), 1.5f * static_cast<float>(row),
          (column + 3 * row) % 7 == 0 ? 30.0f : 0.0f, (column + row) % 2 == 0};
}

// The finger sweeps a circle across the scene, a little every frame.
engine::Vec2 ToolAt(float t, int count) {
  const float extent = 1.5f * std::ceil(std::sqrt(static_cast<float>(count)));
  return {extent * (0.5f + 0.4f * std::cos(t)), extent * (0.5f + 0.4f * std::sin(t))};
}
constexpr float kToolRadius = 0.8f;

void CountPerFrame(benchmark::State& state, size_t contacts) {
  state.counters["contacts_per_frame"] =
      benchmark::Counter(static_cast<double>(contacts) / static_cast<double>(state.iterations()));
}

void BuildScene(engine::World& world, int count, bool restingAreTriggers) {
  for (int i = 0; i < count; ++i) {
    const Placement p = PlacementOf(i, count);
    engine::GameObject* go = world.CreateGameObject("Target");
    go->transform().SetLocalPosition({p.x, p.y, 0});
    go->transform().SetLocalEulerAngles({0, 0, p.degrees});
    engine::Collider2D* c;
    if (p.box)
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
  trigger->SetRadius(kToolRadius);
  engine::Physics2D& physics = *world.GetSystem<engine::Physics2D>();
  physics.PhysicsStep(world);  // the scene's first step, as in the frame after loading

  float t = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    t += 0.01f;
    const engine::Vec2 at = ToolAt(t, count);
    tool->transform().SetLocalPosition({at.x, at.y, 0});
    physics.PhysicsStep(world);
    contacts += physics.ContactCount();
  }
  CountPerFrame(state, contacts);
}

void BM_OneMovingTriggerAmongRestingColliders(benchmark::State& state) {
  RunMovingTrigger(state, false);
}
void BM_OneMovingTriggerAmongRestingTriggers(benchmark::State& state) {
  RunMovingTrigger(state, true);
}

// A share of the colliders (a tenth, spread evenly, or every other row) are triggers that wobble
// around their place every frame, the others rest.
constexpr float kWobble = 0.45f;
bool Moves(int i, int count, int everyNth) {
  const auto [column, row] = GridPlaceOf(i, count);
  return everyNth == 2 ? row % 2 == 0 : (column + 3 * row) % everyNth == 0;
}
engine::Vec2 WobbleAt(int i, int count, float t) {
  const auto [column, row] = GridPlaceOf(i, count);
  const Placement p = PlacementOf(i, count);
  const float phase = t + 0.37f * static_cast<float>(column) + 0.61f * static_cast<float>(row);
  return {p.x + kWobble * std::cos(phase), p.y + kWobble * std::sin(phase)};
}

void RunManyMoving(benchmark::State& state, int everyNth) {
  const int count = static_cast<int>(state.range(0));
  testing::TestWorld tw;
  engine::World& world = tw.world();
  BuildScene(world, count, false);
  std::vector<std::pair<int, engine::Transform*>> moving;
  int i = 0;
  for (engine::GameObject* go : world.RootObjects()) {
    if (Moves(i, count, everyNth)) {
      go->GetComponent<engine::Collider2D>()->SetTrigger(true);
      moving.emplace_back(i, &go->transform());
    }
    ++i;
  }
  engine::Physics2D& physics = *world.GetSystem<engine::Physics2D>();
  physics.PhysicsStep(world);

  float t = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    t += 0.05f;
    for (const auto& [index, transform] : moving) {
      const engine::Vec2 at = WobbleAt(index, count, t);
      transform->SetLocalPosition({at.x, at.y, 0});
    }
    physics.PhysicsStep(world);
    contacts += physics.ContactCount();
  }
  CountPerFrame(state, contacts);
}

void BM_TenthMoving(benchmark::State& state) {
  RunManyMoving(state, 10);
}
void BM_HalfMoving(benchmark::State& state) {
  RunManyMoving(state, 2);
}

// Every collider a trigger, packed so that each touches its neighbours (about four contacts
// each), then all destroyed at once, as when a level's scene is unloaded.
void BM_TeardownWithContacts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  size_t contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TestWorld tw;
      engine::World& world = tw.world();
      BuildScene(world, count, true);
      for (engine::GameObject* go : world.RootObjects()) {
        const engine::Vec3 at = go->transform().localPosition();
        go->transform().SetLocalPosition({at.x * 0.6f, at.y * 0.6f, 0});
      }
      engine::Physics2D& physics = *world.GetSystem<engine::Physics2D>();
      physics.PhysicsStep(world);
      contacts = physics.ContactCount();
      const std::vector<engine::GameObject*> roots = world.RootObjects();
      state.ResumeTiming();
      world.DestroyTreesNow(roots);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["contacts"] = benchmark::Counter(static_cast<double>(contacts));
}

// A press: which colliders hold the point, among resting colliders, after one of them moved.
void BM_PressAmongRestingColliders(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  testing::TestWorld tw;
  engine::World& world = tw.world();
  BuildScene(world, count, false);
  engine::Physics2D& physics = *world.GetSystem<engine::Physics2D>();
  physics.PhysicsStep(world);
  engine::GameObject* moved = world.RootObjects().front();
  std::vector<engine::Collider2D*> hits;
  float t = 0;
  size_t found = 0;
  for (auto _ : state) {
    t += 0.01f;
    moved->transform().SetLocalPosition({0.1f * std::cos(t), 0, 0});
    const engine::Vec2 at = ToolAt(t, count);
    physics.OverlapPointAll(world, at, hits);
    found += hits.size();
  }
  state.counters["hits"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

#if HEELWELL_PEER_BOX2D
// The unit box and circle of the scenes.
struct Box2dShapes {
  b2PolygonShape box;
  b2CircleShape circle;
  Box2dShapes() {
    box.SetAsBox(0.5f, 0.5f);
    circle.m_radius = 0.5f;
  }
  const b2Shape* Of(const Placement& p) const {
    return p.box ? static_cast<const b2Shape*>(&box) : &circle;
  }
};

void RunBox2d(benchmark::State& state, bool restingAreSensors) {
  const int count = static_cast<int>(state.range(0));
  b2World world(b2Vec2(0, 0));
  const Box2dShapes shapes;
  for (int i = 0; i < count; ++i) {
    const Placement p = PlacementOf(i, count);
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(p.x, p.y);
    def.angle = p.degrees * engine::kDegToRad;
    b2FixtureDef fixture;
    fixture.shape = shapes.Of(p);
    fixture.isSensor = restingAreSensors;
    world.CreateBody(&def)->CreateFixture(&fixture);
  }
  // Box2D only pairs a sensor with a static body when the sensor's body is dynamic; it must not
  // fall asleep, or its contacts would stop being updated.
  b2BodyDef toolDef;
  toolDef.type = b2_dynamicBody;
  toolDef.allowSleep = false;
  toolDef.gravityScale = 0;
  b2Body* tool = world.CreateBody(&toolDef);
  b2CircleShape toolShape;
  toolShape.m_radius = kToolRadius;
  b2FixtureDef toolFixture;
  toolFixture.shape = &toolShape;
  toolFixture.isSensor = true;
  tool->CreateFixture(&toolFixture);
  constexpr float kStep = 1.0f / 60;
  world.Step(kStep, 8, 3);

  float t = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    t += 0.01f;
    const engine::Vec2 at = ToolAt(t, count);
    tool->SetTransform(b2Vec2(at.x, at.y), 0);
    world.Step(kStep, 8, 3);
    for (const b2Contact* c = world.GetContactList(); c; c = c->GetNext())
      if (c->IsTouching()) ++contacts;
  }
  CountPerFrame(state, contacts);
}

void BM_Box2dOneMovingSensorAmongStaticBodies(benchmark::State& state) {
  RunBox2d(state, false);
}
void BM_Box2dOneMovingSensorAmongStaticSensors(benchmark::State& state) {
  RunBox2d(state, true);
}

// The same wobble in Box2D: the moving colliders are dynamic sensor bodies put in place by hand
// every step, the others static bodies.
void RunBox2dManyMoving(benchmark::State& state, int everyNth) {
  const int count = static_cast<int>(state.range(0));
  b2World world(b2Vec2(0, 0));
  const Box2dShapes shapes;
  std::vector<std::pair<int, b2Body*>> moving;
  for (int i = 0; i < count; ++i) {
    const Placement p = PlacementOf(i, count);
    const bool moves = Moves(i, count, everyNth);
    b2BodyDef def;
    def.type = moves ? b2_dynamicBody : b2_staticBody;
    def.allowSleep = !moves;
    def.gravityScale = 0;
    def.position.Set(p.x, p.y);
    def.angle = p.degrees * engine::kDegToRad;
    b2FixtureDef fixture;
    fixture.shape = shapes.Of(p);
    fixture.isSensor = moves;
    b2Body* body = world.CreateBody(&def);
    body->CreateFixture(&fixture);
    if (moves) moving.emplace_back(i, body);
  }
  constexpr float kStep = 1.0f / 60;
  world.Step(kStep, 8, 3);

  float t = 0;
  size_t contacts = 0;
  for (auto _ : state) {
    t += 0.05f;
    for (const auto& [index, body] : moving) {
      const engine::Vec2 at = WobbleAt(index, count, t);
      body->SetTransform(b2Vec2(at.x, at.y), PlacementOf(index, count).degrees * engine::kDegToRad);
    }
    world.Step(kStep, 8, 3);
    for (const b2Contact* c = world.GetContactList(); c; c = c->GetNext())
      if (c->IsTouching()) ++contacts;
  }
  CountPerFrame(state, contacts);
}

void BM_Box2dTenthMoving(benchmark::State& state) {
  RunBox2dManyMoving(state, 10);
}
void BM_Box2dHalfMoving(benchmark::State& state) {
  RunBox2dManyMoving(state, 2);
}
#endif

#define HEELWELL_CONTACT_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_OneMovingTriggerAmongRestingColliders) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_OneMovingTriggerAmongRestingTriggers) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_TenthMoving) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_HalfMoving) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_PressAmongRestingColliders) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_TeardownWithContacts)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
#if HEELWELL_PEER_BOX2D
BENCHMARK(BM_Box2dOneMovingSensorAmongStaticBodies) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_Box2dOneMovingSensorAmongStaticSensors) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_Box2dTenthMoving) HEELWELL_CONTACT_SIZES;
BENCHMARK(BM_Box2dHalfMoving) HEELWELL_CONTACT_SIZES;
#endif

void Goals() {
  using bench::GoalRatio;
  for (const char* kind : {"Colliders", "Triggers"}) {
    const std::string ours = std::string("BM_OneMovingTriggerAmongResting") + kind;
    const std::string peer = std::string("BM_Box2dOneMovingSensorAmongStatic") +
                             (std::string(kind) == "Triggers" ? "Sensors" : "Bodies");
    const std::string what = std::string("contacts, one moving trigger among resting ") +
                             (std::string(kind) == "Triggers" ? "triggers" : "colliders");
    GoalRatio(what + ", 10k: ours / Box2D", ours + "/10000", peer + "/10000", 1.0);
    GoalRatio(what + ": 100k / 10k", ours + "/100000", ours + "/10000", 12.0);
    bench::ShowRatio(what + ": Box2D's 100k / 10k", peer + "/100000", peer + "/10000");
  }
  for (const char* share : {"Tenth", "Half"}) {
    const std::string ours = std::string("BM_") + share + "Moving";
    const std::string peer = std::string("BM_Box2d") + share + "Moving";
    const std::string what = std::string("contacts, ") +
                             (std::string(share) == "Half" ? "half" : "a tenth") +
                             " of the colliders moving";
    GoalRatio(what + ", 10k: ours / Box2D", ours + "/10000", peer + "/10000", 1.0);
    GoalRatio(what + ", 100k: ours / Box2D", ours + "/100000", peer + "/100000", 1.0);
    GoalRatio(what + ": 100k / 10k", ours + "/100000", ours + "/10000", 12.0);
    bench::ShowRatio(what + ": Box2D's 100k / 10k", peer + "/100000", peer + "/10000");
  }
  GoalRatio("a press among resting colliders: 100k / 10k", "BM_PressAmongRestingColliders/100000",
            "BM_PressAmongRestingColliders/10000", 12.0);
  GoalRatio("teardown of colliders with their contacts: 100k / 10k",
            "BM_TeardownWithContacts/100000/iterations:3",
            "BM_TeardownWithContacts/10000/iterations:3", 12.0);
}

}  // namespace

HEELWELL_BENCHMARK_MAIN_WITH_GOALS(Goals)
