// World::Step with many objects, and Instantiate of a template.
#include <benchmark/benchmark.h>

#include "support/test_world.hpp"

namespace {

using namespace heelwell;

struct Spinner : engine::Component {
  float angle = 0;
  void Update() override { angle += world().time().deltaTime * 90.0f; }
};

void BM_StepTenThousandObjects(benchmark::State& state) {
  testing::TestWorld tw;
  for (int i = 0; i < 10000; ++i) tw.world().CreateGameObject("Spinner")->AddComponent<Spinner>();
  // One step outside the timed loop keeps the cost of the first step out of the measurement.
  tw.Step();
  for (auto _ : state) tw.world().StepFixed();
  // Counts objects rather than steps, so the reported rate is objects stepped per second.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_StepTenThousandObjects)->Unit(benchmark::kMillisecond);

void BM_InstantiateFiftyObjectTemplate(benchmark::State& state) {
  testing::TestWorld tw;
  engine::GameObject* root = tw.world().CreateTemplateObject("Task");
  engine::GameObject* parent = root;
  for (int i = 1; i < 50; ++i) {
    // Every fifth part hangs from the root and the others nest under the part before, so parts 5
    // to 9 form one chain five deep.
    engine::GameObject* go = tw.world().CreateTemplateObject("Part", i % 5 == 0 ? root : parent);
    go->AddComponent<Spinner>();
    parent = go;
  }
  std::vector<engine::GameObject*> made;
  for (auto _ : state) {
    made.push_back(tw.world().Instantiate(*root));
    // Copies are destroyed in batches of 100 with the clock stopped, which bounds the world's size
    // without timing destruction.
    if (made.size() == 100) {
      state.PauseTiming();
      for (auto* go : made) tw.world().DestroyNow(go);
      made.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_InstantiateFiftyObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
