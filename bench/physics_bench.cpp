// Costs of the physics layer, each beside raw Box2D 2.4.1 doing the same work with the same settings.
//
// Scene: the 20 × 25 hanging lattice (about 1,400 rods, masses growing in a shuffled attachment order),
// 100 kinematic trigger walkers moved through it by MovePosition and 50 static hazards, with the
// trigger overlap pass. Raw Box2D runs the same bodies, shapes, joints and an equivalent overlap pass
// (broad phase, then b2TestOverlap, begun pairs kept between steps). Both build the same Box2D objects
// in the same order (our objects are configured before they wake, as clones of templates are), so
// the broad-phase trees match. Arg `awake`: 1 keeps the lattice awake, 0 lets it settle and sleep.
//   Scene/Raw, Scene/Layer   one fixed step each
//   Scene/Ratio              both scenes stepped in alternation; counter `ratio` = layer ÷ raw
//
// Edges: 1,200 two-point edge colliders rewritten once per frame (the lines between structure balls).
// Arg 0: how far the points move per frame, in hundredths of a unit (5: within Box2D's fat bounding
// boxes, 50: every box is re-inserted).
//   Edges/Layer          EdgeCollider2D::SetPoints for all 1,200 (in place); each frame also steps, untimed
//   Edges/LayerAndStep   the same with the fixed step that takes in the moved shapes timed too
//   Edges/RawInPlace     raw Box2D: new vertices, then re-fitting the proxies (what the layer does)
//   Edges/RawRecreate    raw Box2D: destroying and creating each fixture (the churn the layer avoids)
//
//   physics_bench --benchmark_filter=Scene
//   physics_bench --benchmark_filter=Edges

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "physics_scenes.h"

namespace {

using namespace physics_bench;

constexpr int kWalkers = 100;
constexpr int kHazards = 50;
constexpr int kEdges = 1200;
constexpr float kDt = 0.02f;
using Clock = std::chrono::steady_clock;

engine::PhysicsSettings Settings() {
  return engine::PhysicsSettings{};
}

// ---- the scene -----------------------------------------------------------------------------------------

struct Walk {
  float y, centre, amplitude, speed, phase;
  Vector2 At(float t) const { return {centre + amplitude * std::sin(speed * t + phase), y}; }
};

std::vector<Walk> Walks() {
  std::vector<Walk> w;
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(0, 1);
  for (int i = 0; i < kWalkers; ++i) {
    float y = 73.0f + 27.0f * static_cast<float>(i % 20) / 19.0f;  // through the lattice and the hazard row
    w.push_back({y, 9.5f, 14, 0.5f + u(g), 6.283f * u(g)});
  }
  return w;
}

Vector2 HazardAt(int i) {
  return {-5.0f + 0.6f * static_cast<float>(i), 73};
}

// Counts the trigger enters a walker hears (each begun pair is heard by its walker, or by both walkers).
class EnterCounter : public engine::Component {
 public:
  int64_t* total = nullptr;
  void OnTriggerEnter2D(engine::Collider2D*) override { ++*total; }
};

struct LayerWorld {
  LayerWorld(const engine::PhysicsSettings& s, bool awake) : stage(s) {
    scene = BuildLayer(Lattice(20, 25, false, Order::Shuffled, 2));
    if (awake)
      for (auto* rb : scene.bodies) rb->SetSleepMode(engine::RigidbodySleepMode2D::NeverSleep);
    for (int i = 0; i < kHazards; ++i) {
      engine::GameObject* h = engine::CreateGameObject("hazard");
      h->SetActive(false);
      h->transform()->SetPosition(HazardAt(i));
      h->AddComponent<engine::BoxCollider2D>()->SetSize({0.5f, 0.5f});
      h->SetActive(true);
    }
    walks = Walks();
    for (const Walk& w : walks) {
      engine::GameObject* o = engine::CreateGameObject("walker");
      o->SetActive(false);
      o->transform()->SetPosition(w.At(0));
      auto* rb = o->AddComponent<engine::Rigidbody2D>();
      rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
      auto* c = o->AddComponent<engine::CircleCollider2D>();
      c->SetRadius(0.3f);
      c->SetIsTrigger(true);
      o->AddComponent<EnterCounter>()->total = &heard;
      o->SetActive(true);
      walkers.push_back(rb);
    }
  }
  void Step() {
    t += kDt;
    for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->MovePosition(walks[i].At(t));
    stage.Step(kDt);
  }
  int AwakeBalls() const {
    int n = 0;
    for (auto* rb : scene.bodies) n += rb->IsAwake();
    return n;
  }
  Stage stage;
  LayerScene scene;
  std::vector<Walk> walks;
  std::vector<engine::Rigidbody2D*> walkers;
  float t = 0;
  int64_t heard = 0;  // trigger enters heard by walkers (a walker pair is heard twice)
};

struct RawWorld {
  RawWorld(const engine::PhysicsSettings& s, bool awake)
      : settings(s), world(b2Vec2(s.gravity.x, s.gravity.y)) {
    world.SetAutoClearForces(false);
    scene = BuildRaw(world, Lattice(20, 25, false, Order::Shuffled, 2));
    if (awake)
      for (b2Body* b : scene.balls) b->SetSleepingAllowed(false);
    for (int i = 0; i < kHazards; ++i) {
      b2BodyDef def;
      def.position.Set(HazardAt(i).x, HazardAt(i).y);
      b2Body* b = world.CreateBody(&def);
      b2PolygonShape box;
      box.SetAsBox(0.25f, 0.25f);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.density = 1;
      b->CreateFixture(&fd);
    }
    walks = Walks();
    for (const Walk& w : walks) {
      b2BodyDef def;
      def.type = b2_kinematicBody;
      Vector2 p = w.At(0);
      def.position.Set(p.x, p.y);
      b2Body* b = world.CreateBody(&def);
      b2CircleShape c;
      c.m_radius = 0.3f;
      b2FixtureDef fd;
      fd.shape = &c;
      fd.isSensor = true;
      fd.filter.maskBits = 0;  // overlaps come from the pass below, not from Box2D contacts
      walkers.push_back(b->CreateFixture(&fd));
    }
  }

  void Step() {
    t += kDt;
    float inv = 1.0f / kDt;
    for (size_t i = 0; i < walkers.size(); ++i) {
      b2Body* b = walkers[i]->GetBody();
      Vector2 p = walks[i].At(t);
      b->SetLinearVelocity(inv * (b2Vec2(p.x, p.y) - b->GetPosition()));
    }
    int n = settings.subSteps;
    for (int i = 0; i < n; ++i)
      world.Step(kDt / static_cast<float>(n), settings.velocityIterations, settings.positionIterations);
    world.ClearForces();
    for (b2Fixture* f : walkers) f->GetBody()->SetLinearVelocity({0, 0});
    Overlaps();
  }

  void Overlaps() {
    const b2BroadPhase& bp = world.GetContactManager().m_broadPhase;
    current.clear();
    for (b2Fixture* f : walkers) {
      const b2AABB& box = f->GetAABB(0);
      struct Query {
        const b2BroadPhase& bp;
        b2Fixture* self;
        const b2AABB& box;
        std::vector<std::pair<const void*, const void*>>& out;
        bool QueryCallback(int32 id) {
          auto* proxy = static_cast<b2FixtureProxy*>(bp.GetUserData(id));
          b2Fixture* g = proxy->fixture;
          if (g->GetBody() == self->GetBody()) return true;
          if (g->IsSensor() && g < self) return true;
          if (!b2TestOverlap(box, proxy->aabb)) return true;
          if (!b2TestOverlap(self->GetShape(), 0, g->GetShape(), proxy->childIndex,
                             self->GetBody()->GetTransform(), g->GetBody()->GetTransform()))
            return true;
          out.push_back({std::min<const void*>(self, g), std::max<const void*>(self, g)});
          return true;
        }
      } q{bp, f, box, current};
      bp.Query(&q, box);
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    begun.clear();
    std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(),
                        std::back_inserter(begun));
    begunTotal += static_cast<int64_t>(begun.size());
    previous.swap(current);
  }
  int AwakeBalls() const {
    int n = 0;
    for (const b2Body* b : scene.balls) n += b->IsAwake();
    return n;
  }

  engine::PhysicsSettings settings;
  b2World world;
  RawScene scene;
  std::vector<Walk> walks;
  std::vector<b2Fixture*> walkers;
  std::vector<std::pair<const void*, const void*>> current, previous, begun;
  float t = 0;
  int64_t begunTotal = 0;
};

// Awake: the lattice never sleeps (a structure being built or shaken). Settled: stepped until every
// ball sleeps, as a finished structure does; the walkers and the overlap pass still run.
template <class World>
void WarmUp(World& w, bool awake) {
  for (int i = 0; i < 100; ++i) w.Step();
  for (int i = 0; i < 5000 && !awake && w.AwakeBalls() > 0; ++i) w.Step();
}

void SceneRaw(benchmark::State& state) {
  bool awake = state.range(0) != 0;
  RawWorld w(Settings(), awake);
  WarmUp(w, awake);
  for (auto _ : state) w.Step();
  state.counters["awake_balls"] = w.AwakeBalls();
}

void SceneLayer(benchmark::State& state) {
  bool awake = state.range(0) != 0;
  LayerWorld w(Settings(), awake);
  WarmUp(w, awake);
  for (auto _ : state) w.Step();
  state.counters["awake_balls"] = w.AwakeBalls();
  state.counters["worst_stretch_pct"] = w.scene.WorstStretch() * 100;
}

void SceneRatio(benchmark::State& state) {
  bool awake = state.range(0) != 0;
  RawWorld raw(Settings(), awake);
  LayerWorld layer(Settings(), awake);
  WarmUp(raw, awake);
  WarmUp(layer, awake);
  double rawSeconds = 0, layerSeconds = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    // Alternate in short runs so that load from elsewhere falls on both alike.
    auto t0 = Clock::now();
    for (int i = 0; i < 10; ++i) raw.Step();
    auto t1 = Clock::now();
    for (int i = 0; i < 10; ++i) layer.Step();
    auto t2 = Clock::now();
    rawSeconds += std::chrono::duration<double>(t1 - t0).count();
    layerSeconds += std::chrono::duration<double>(t2 - t1).count();
    steps += 10;
  }
  state.counters["raw_ms"] = rawSeconds * 1000 / static_cast<double>(steps);
  state.counters["layer_ms"] = layerSeconds * 1000 / static_cast<double>(steps);
  state.counters["ratio"] = layerSeconds / rawSeconds;
  state.counters["awake_raw"] = raw.AwakeBalls();
  state.counters["awake_layer"] = layer.AwakeBalls();
  state.counters["begun_raw"] = static_cast<double>(raw.begunTotal);
  state.counters["heard_layer"] = static_cast<double>(layer.heard);
}

BENCHMARK(SceneRaw)
    ->Name("Scene/Raw")
    ->ArgName("awake")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(SceneLayer)
    ->Name("Scene/Layer")
    ->ArgName("awake")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(SceneRatio)
    ->Name("Scene/Ratio")
    ->ArgName("awake")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(6);

// ---- edge rewrites ---------------------------------------------------------------------------------------

// Segment i, and where its ends are in frame `frame` when they move by `step` each frame.
std::pair<Vector2, Vector2> EdgeAt(int i, int frame, float step) {
  float x = static_cast<float>(i % 40), y = static_cast<float>(i / 40);
  float d = step * ((frame & 1) ? 1.0f : -1.0f) * 0.5f;
  return {{x + d, y - d}, {x + 0.8f + d, y + 0.6f + d}};
}

void EdgesLayer(benchmark::State& state, bool withStep) {
  float step = static_cast<float>(state.range(0)) / 100;
  Stage stage(Settings());
  std::vector<engine::EdgeCollider2D*> edges;
  for (int i = 0; i < kEdges; ++i) {
    engine::GameObject* o = engine::CreateGameObject("line");
    auto* e = o->AddComponent<engine::EdgeCollider2D>();
    auto [a, b] = EdgeAt(i, 0, step);
    e->SetPoints({a, b});
    edges.push_back(e);
  }
  stage.Step();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    auto t0 = Clock::now();
    for (int i = 0; i < kEdges; ++i) {
      auto [a, b] = EdgeAt(i, frame, step);
      Vector2 pts[2] = {a, b};
      edges[static_cast<size_t>(i)]->SetPoints(pts);
    }
    auto t1 = Clock::now();
    stage.Step();  // every frame has its step, which takes in the moved boxes
    auto t2 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>((withStep ? t2 : t1) - t0).count());
  }
  state.counters["shapes"] = stage.world->stats().colliders;
}

struct RawEdges {
  explicit RawEdges(float step) : world(b2Vec2(0, -9.81f)) {
    for (int i = 0; i < kEdges; ++i) {
      b2BodyDef def;
      b2Body* b = world.CreateBody(&def);
      auto [a, c] = EdgeAt(i, 0, step);
      b2EdgeShape e;
      e.SetTwoSided({a.x, a.y}, {c.x, c.y});
      b2FixtureDef fd;
      fd.shape = &e;
      fixtures.push_back(b->CreateFixture(&fd));
    }
  }
  b2World world;
  std::vector<b2Fixture*> fixtures;
};

// Times `rewrite(fixture, from, to)` on every edge of a frame; the step that takes in the new shapes
// follows untimed.
template <class Rewrite>
void EdgesRaw(benchmark::State& state, Rewrite rewrite) {
  float step = static_cast<float>(state.range(0)) / 100;
  RawEdges r(step);
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    auto t0 = Clock::now();
    for (int i = 0; i < kEdges; ++i) {
      auto [a, c] = EdgeAt(i, frame, step);
      rewrite(r.fixtures[static_cast<size_t>(i)], a, c);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    r.world.Step(kDt, 8, 3);
  }
}

void EdgesRawInPlace(benchmark::State& state) {
  EdgesRaw(state, [](b2Fixture* f, Vector2 a, Vector2 c) {
    auto* e = static_cast<b2EdgeShape*>(f->GetShape());
    e->m_vertex1.Set(a.x, a.y);
    e->m_vertex2.Set(c.x, c.y);
    b2Body* b = f->GetBody();
    b->SetTransform(b->GetPosition(), b->GetAngle());
  });
}

void EdgesRawRecreate(benchmark::State& state) {
  EdgesRaw(state, [](b2Fixture*& f, Vector2 a, Vector2 c) {
    b2Body* b = f->GetBody();
    b->DestroyFixture(f);
    b2EdgeShape e;
    e.SetTwoSided({a.x, a.y}, {c.x, c.y});
    b2FixtureDef fd;
    fd.shape = &e;
    f = b->CreateFixture(&fd);
  });
}

BENCHMARK_CAPTURE(EdgesLayer, rewrite, false)
    ->Name("Edges/Layer")
    ->Arg(5)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EdgesLayer, step, true)
    ->Name("Edges/LayerAndStep")
    ->Arg(5)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgesRawInPlace)
    ->Name("Edges/RawInPlace")
    ->Arg(5)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgesRawRecreate)
    ->Name("Edges/RawRecreate")
    ->Arg(5)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
