#pragma once

#include <memory>

#include "platform/engine.h"
#include "platform/math.h"

namespace engine {

class PhysicsWorldImpl;

// How the world integrates one fixed step: it is cut into `subSteps` Box2D steps of
// `velocityIterations` / `positionIterations` each. The defaults are the cheapest settings measured to
// keep every rod of a 20 × 25 lattice hanging from two anchors within 2 % of its length, with ball
// masses 0.1, 0.2 ... 50 given in eight shuffled attachment orders (bench/physics_quality_bench.cpp).
// Box2D's usual single step of 8 / 3 lets that lattice stretch by up to 78 % and a 10 × 50 tower fall.
struct PhysicsSettings {
  Vector2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 5;
  int subSteps = 8;
  // Triggers report only pairs whose layers collide in the project's table, as solid colliders do.
  bool triggersUseLayerMatrix = true;
};

struct PhysicsStats {
  int bodies = 0;     // Rigidbody2D bodies
  int colliders = 0;  // colliders taking part (enabled and active)
  int triggers = 0;
  int joints = 0;    // joints that exist in the world
  int contacts = 0;  // Box2D contacts, touching or not
};

// The 2D physics world on Box2D. The runner (or a test) makes one and hands it to Engine::SetPhysics;
// components find it through the engine. Components that woke before the world was set are taken in at
// its first step or query. Destroying the world detaches every component; they attach to the next one.
class PhysicsWorld final : public PhysicsSystem {
 public:
  explicit PhysicsWorld(PhysicsSettings settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the running engine, or null.
  static PhysicsWorld* Current();

  const PhysicsSettings& settings() const;
  void SetSettings(const PhysicsSettings& settings);

  void Step(float dt) override;
  void DeliverEvents() override;
  // True while Box2D integrates; the world refuses structural changes then.
  bool isStepping() const;
  PhysicsStats stats() const;

  PhysicsWorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace engine
