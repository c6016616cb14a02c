// The solver quality gate, through our layer: with masses 0.1, 0.2, 0.3 ... given in attachment order,
// a 20 × 25 lattice hanging from two static anchors must stretch no rod by more than 2 % after 10 s,
// and a 10 × 50 tower standing on a static floor must stay up with no rod stretched more than 10 %.
// Each benchmark runs one solver setting (sub-steps, velocity iterations, position iterations) over
// eight shuffled attachment orders and reports the worst figures:
//   lattice_pct  worst rod stretch of the lattice during its tenth second, in percent
//   tower_pct    the same for the tower
//   tower_drop   how far the tower's top row came down, in metres
//   pass         1 when both limits hold for every order
//   step_ms      mean time of one fixed step of the hanging lattice (all bodies awake)
// The Gradient benchmarks give the rows nearest the anchors (or the floor) the lightest balls, so
// that every ball carries heavier ones: Box2D's solver cannot hold that shape at any affordable setting.
//
//   physics_quality_bench --benchmark_filter=Gate     the settings around the chosen default
//   physics_quality_bench --benchmark_filter=Gradient

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "physics_scenes.h"

namespace {

using namespace physics_bench;

constexpr int kSteps = 500;       // 10 s of fixed steps
constexpr int kLastSecond = 450;  // the tenth second starts here
constexpr int kOrders = 8;

struct Run {
  float lastSecondStretch = 0;
  float topDrop = 0;
  double stepMs = 0;
};

Run Simulate(const engine::PhysicsSettings& settings, const Layout& layout) {
  Stage stage(settings);
  LayerScene scene = BuildLayer(layout);
  size_t top = layout.balls.size() - static_cast<size_t>(layout.width);
  float topStart = scene.balls[top]->transform()->position().y;
  Run r;
  double seconds = 0;
  for (int s = 0; s < kSteps; ++s) {
    auto t0 = std::chrono::steady_clock::now();
    stage.Step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s >= kLastSecond) r.lastSecondStretch = std::max(r.lastSecondStretch, scene.WorstStretch());
  }
  r.topDrop = topStart - scene.balls[top]->transform()->position().y;
  r.stepMs = seconds * 1000 / kSteps;
  return r;
}

void Gate(benchmark::State& state, Order order) {
  engine::PhysicsSettings settings;
  settings.subSteps = static_cast<int>(state.range(0));
  settings.velocityIterations = static_cast<int>(state.range(1));
  settings.positionIterations = static_cast<int>(state.range(2));
  float lattice = 0, tower = 0, drop = 0;
  double ms = 0;
  for (auto _ : state) {
    int orders = order == Order::Shuffled ? kOrders : 1;
    for (int seed = 1; seed <= orders; ++seed) {
      Run l = Simulate(settings, Lattice(20, 25, false, order, static_cast<uint32_t>(seed)));
      Run t = Simulate(settings, Lattice(10, 50, true, order, static_cast<uint32_t>(seed)));
      lattice = std::max(lattice, l.lastSecondStretch);
      tower = std::max(tower, t.lastSecondStretch);
      drop = std::max(drop, t.topDrop);
      ms += l.stepMs / orders;
    }
  }
  state.counters["lattice_pct"] = lattice * 100;
  state.counters["tower_pct"] = tower * 100;
  state.counters["tower_drop"] = drop;
  state.counters["pass"] = lattice <= 0.02f && tower <= 0.10f && drop < 1 ? 1 : 0;
  state.counters["step_ms"] = ms;
}

void ShuffledGate(benchmark::State& state) { Gate(state, Order::Shuffled); }
void GradientOrder(benchmark::State& state) { Gate(state, Order::Gradient); }

// {sub-steps, velocity iterations, position iterations}: Box2D's usual 8/3 in one step, then the
// cheapest settings that pass and their cheaper neighbours that do not.
BENCHMARK(ShuffledGate)
    ->Name("Gate")
    ->ArgNames({"sub", "vel", "pos"})
    ->Args({1, 8, 3})
    ->Args({4, 6, 2})
    ->Args({6, 7, 2})
    ->Args({7, 5, 2})
    ->Args({7, 6, 2})
    ->Args({5, 10, 3})
    ->Args({6, 8, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(GradientOrder)
    ->Name("Gradient")
    ->ArgNames({"sub", "vel", "pos"})
    ->Args({1, 8, 3})
    ->Args({7, 6, 2})
    ->Args({12, 8, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
