#pragma once

// Scenes shared by the physics benchmarks, built the same way through our layer and on raw Box2D:
// ball lattices joined by rods, with masses 0.1, 0.2, 0.3 ... in attachment order as the game gives them.

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace physics_bench {

using engine::Vector2;

struct Layout {
  std::vector<Vector2> balls;
  std::vector<float> masses;
  std::vector<Vector2> anchors;           // static bodies
  std::vector<std::pair<int, int>> rods;  // ball indices; anchor k is -(k + 1)
  bool tower = false;                     // standing on a static floor (top at y = 0) instead of hanging
  float radius = 0.25f;
  int width = 0, height = 0;
};

// Attachment order: a shuffle (seeded; the order the quality gate uses) or rows from the anchors or
// the floor outward (every ball then carries heavier ones: see the report in the quality benchmark).
enum class Order { Shuffled, Gradient };

inline std::vector<int> Ranks(int n, Order order, uint32_t seed) {
  std::vector<int> rank(n);
  for (int i = 0; i < n; ++i) rank[i] = i;
  if (order == Order::Shuffled) {
    std::mt19937 g(seed);
    for (int i = n - 1; i > 0; --i) std::swap(rank[i], rank[g() % static_cast<uint32_t>(i + 1)]);
  }
  return rank;
}

// A width × height triangulated lattice with spacing 1: rods to the right, to the next row and along one
// diagonal. Hanging: row 0 is the top, its corner pairs joined to two static anchors above them.
inline Layout Lattice(int width, int height, bool tower, Order order, uint32_t seed, float radius = 0.25f) {
  Layout l;
  l.tower = tower;
  l.radius = radius;
  l.width = width;
  l.height = height;
  int n = width * height;
  std::vector<int> rank = Ranks(n, order, seed);
  for (int row = 0; row < height; ++row)
    for (int i = 0; i < width; ++i) {
      float y = tower ? radius + static_cast<float>(row) : 100.0f - static_cast<float>(row);
      l.balls.push_back({static_cast<float>(i), y});
      l.masses.push_back(0.1f * static_cast<float>(rank[row * width + i] + 1));
    }
  auto at = [&](int row, int i) { return row * width + i; };
  for (int row = 0; row < height; ++row)
    for (int i = 0; i < width; ++i) {
      if (i + 1 < width) l.rods.push_back({at(row, i), at(row, i + 1)});
      if (row + 1 < height) l.rods.push_back({at(row, i), at(row + 1, i)});
      if (i + 1 < width && row + 1 < height) l.rods.push_back({at(row, i), at(row + 1, i + 1)});
    }
  if (!tower) {
    l.anchors = {{0, 101}, {static_cast<float>(width - 1), 101}};
    l.rods.push_back({-1, at(0, 0)});
    l.rods.push_back({-1, at(0, 1)});
    l.rods.push_back({-2, at(0, width - 1)});
    l.rods.push_back({-2, at(0, width - 2)});
  }
  return l;
}

// ---- through our layer -------------------------------------------------------------------------------

struct LayerScene {
  std::vector<engine::GameObject*> balls;
  std::vector<engine::Rigidbody2D*> bodies;
  std::vector<engine::DistanceJoint2D*> rods;

  float WorstStretch() const {
    float worst = 0;
    for (const auto* r : rods)
      worst = std::max(worst, std::fabs(r->currentDistance() - r->distance()) / r->distance());
    return worst;
  }
};

inline LayerScene BuildLayer(const Layout& l) {
  LayerScene s;
  std::vector<engine::Rigidbody2D*> anchors;
  for (Vector2 a : l.anchors) {
    engine::GameObject* o = engine::CreateGameObject("anchor");
    o->transform()->SetPosition(a);
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    rb->SetBodyType(engine::RigidbodyType2D::Static);
    anchors.push_back(rb);
  }
  if (l.tower) {
    engine::GameObject* floor = engine::CreateGameObject("floor");
    floor->SetActive(false);
    floor->transform()->SetPosition(Vector2{static_cast<float>(l.width - 1) * 0.5f, -0.5f});
    floor->AddComponent<engine::BoxCollider2D>()->SetSize({40, 1});
    floor->SetActive(true);
  }
  for (size_t i = 0; i < l.balls.size(); ++i) {
    // Configured before it wakes, as a clone of a template is: its shapes are made once, as set.
    engine::GameObject* o = engine::CreateGameObject("ball");
    o->SetActive(false);
    o->transform()->SetPosition(l.balls[i]);
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    rb->SetMass(l.masses[i]);
    o->AddComponent<engine::CircleCollider2D>()->SetRadius(l.radius);
    o->SetActive(true);
    s.balls.push_back(o);
    s.bodies.push_back(rb);
  }
  for (auto [a, b] : l.rods) {
    engine::Rigidbody2D* other = b >= 0 ? s.bodies[b] : anchors[-b - 1];
    engine::GameObject* from = a >= 0 ? s.balls[a] : anchors[-a - 1]->gameObject();
    auto* j = from->AddComponent<engine::DistanceJoint2D>();
    j->SetConnectedBody(other);
    s.rods.push_back(j);
  }
  return s;
}

// ---- on raw Box2D --------------------------------------------------------------------------------------

struct RawScene {
  std::vector<b2Body*> balls;
  std::vector<b2Body*> anchors;
  std::vector<b2Joint*> rods;
  std::vector<float> lengths;

  float WorstStretch() const {
    float worst = 0;
    for (size_t i = 0; i < rods.size(); ++i)
      worst =
          std::max(worst, std::fabs((rods[i]->GetAnchorA() - rods[i]->GetAnchorB()).Length() - lengths[i]) /
                              lengths[i]);
    return worst;
  }
};

inline void SetRawMass(b2Body* b, float mass) {
  b->ResetMassData();
  b2MassData md;
  b->GetMassData(&md);
  md.I *= mass / md.mass;
  md.mass = mass;
  b->SetMassData(&md);
}

inline RawScene BuildRaw(b2World& w, const Layout& l) {
  RawScene s;
  for (Vector2 a : l.anchors) {
    b2BodyDef def;
    def.position.Set(a.x, a.y);
    s.anchors.push_back(w.CreateBody(&def));
  }
  if (l.tower) {
    b2BodyDef def;
    def.position.Set(static_cast<float>(l.width - 1) * 0.5f, -0.5f);
    b2Body* floor = w.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(20, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.friction = 0.4f;
    floor->CreateFixture(&fd);
  }
  for (size_t i = 0; i < l.balls.size(); ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(l.balls[i].x, l.balls[i].y);
    def.angularDamping = 0.05f;
    b2Body* b = w.CreateBody(&def);
    b2CircleShape c;
    c.m_radius = l.radius;
    b2FixtureDef fd;
    fd.shape = &c;
    fd.density = 1;
    fd.friction = 0.4f;
    b->CreateFixture(&fd);
    SetRawMass(b, l.masses[i]);
    s.balls.push_back(b);
  }
  for (auto [a, b] : l.rods) {
    b2Body* ba = a >= 0 ? s.balls[a] : s.anchors[-a - 1];
    b2Body* bb = b >= 0 ? s.balls[b] : s.anchors[-b - 1];
    b2DistanceJointDef def;
    def.Initialize(ba, bb, ba->GetPosition(), bb->GetPosition());
    def.minLength = def.maxLength = def.length;
    s.rods.push_back(w.CreateJoint(&def));
    s.lengths.push_back(def.length);
  }
  return s;
}

// A fresh engine with a physics world, for one measured scene.
struct Stage {
  explicit Stage(const engine::PhysicsSettings& settings)
      : engine(std::make_unique<engine::Engine>(engine::Project::Default())),
        world(std::make_unique<engine::PhysicsWorld>(settings)) {
    engine::RegisterPhysicsComponents();
    engine->SetPhysics(world.get());
  }
  ~Stage() {
    engine.reset();  // objects go first, while the world they leave is still there
    world.reset();
  }
  void Step(float dt = 0.02f) {
    world->Step(dt);
    world->DeliverEvents();
  }
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::PhysicsWorld> world;
};

}  // namespace physics_bench
