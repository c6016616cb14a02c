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
// Timings taken one setting after another drift with the machine's load, so Cost steps the hanging
// lattice (awake) under several settings in turns within one run, on raw Box2D (one engine exists at
// a time; the layer adds about 2 % to an awake lattice, see physics_bench), and reports each setting's
// milliseconds per fixed step as a counter named sub_vel_pos.
//
//   physics_quality_bench --benchmark_filter=Gate     the settings around the default (a few minutes)
//   physics_quality_bench --benchmark_filter=Gradient
//   physics_quality_bench --benchmark_filter=Cost

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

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

void ShuffledGate(benchmark::State& state) {
  Gate(state, Order::Shuffled);
}
void GradientOrder(benchmark::State& state) {
  Gate(state, Order::Gradient);
}

// {sub-steps, velocity iterations, position iterations}: Box2D's usual 8/3 in one step; a cheap
// setting that holds the tower but not the lattice; the nearest cheaper setting that fails; the
// default (8/8/5); and passing settings of about the same cost (9/6/6 is a tie; 9/8/3 and 9/9/2 cost
// 5-10 % more when stepped side by side).
BENCHMARK(ShuffledGate)
    ->Name("Gate")
    ->ArgNames({"sub", "vel", "pos"})
    ->Args({1, 8, 3})
    ->Args({4, 6, 2})
    ->Args({8, 8, 4})
    ->Args({8, 8, 5})
    ->Args({9, 6, 6})
    ->Args({9, 8, 3})
    ->Args({9, 9, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(GradientOrder)
    ->Name("Gradient")
    ->ArgNames({"sub", "vel", "pos"})
    ->Args({1, 8, 3})
    ->Args({8, 8, 5})
    ->Args({16, 10, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void Cost(benchmark::State& state) {
  struct Candidate {
    int sub, vel, pos;
    std::unique_ptr<b2World> world;
    double seconds = 0;
  };
  const int settings[][3] = {{8, 8, 4}, {8, 8, 5}, {9, 6, 6},  {9, 7, 4},
                             {9, 8, 3}, {9, 9, 2}, {10, 8, 2}, {1, 8, 3}};
  std::vector<Candidate> cs;
  for (const auto& s : settings) {
    Candidate c{s[0], s[1], s[2], std::make_unique<b2World>(b2Vec2(0, -9.81f))};
    RawScene scene = BuildRaw(*c.world, Lattice(20, 25, false, Order::Shuffled, 2));
    for (b2Body* b : scene.balls) b->SetSleepingAllowed(false);
    cs.push_back(std::move(c));
  }
  auto step = [](Candidate& c, int n) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < c.sub; ++k) c.world->Step(0.02f / static_cast<float>(c.sub), c.vel, c.pos);
  };
  for (Candidate& c : cs) step(c, 50);
  int64_t rounds = 0;
  for (auto _ : state) {
    for (Candidate& c : cs) {
      auto t0 = std::chrono::steady_clock::now();
      step(c, 5);
      c.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ++rounds;
  }
  for (const Candidate& c : cs)
    state.counters[std::to_string(c.sub) + "_" + std::to_string(c.vel) + "_" + std::to_string(c.pos)] =
        c.seconds * 1000 / static_cast<double>(rounds * 5);
}

BENCHMARK(Cost)->Iterations(60)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
