/*
 * Shared base for the physics tests: it connects an engine to a physics world, builds small
 * objects in one call and records the contacts they hear. SetUp registers the physics components
 * and hands the engine the address of world_, so tests can read the world's counters directly.
 * Time moves only when a test calls Steps, which makes positions and events repeatable.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace physics_testing {

using engine::Collider2D;
using engine::Collision2D;
using engine::GameObject;
using engine::RigidbodyType2D;
using engine::Vector2;
using engine::Vector3;

// Records the physics events its object hears, as "collision:<other>" and "trigger:<other>".
class EventLog : public engine::Component {
 public:
  std::vector<std::string> events;
  std::vector<Collision2D> collisions;
  std::function<void(const Collision2D&)> onCollision;
  std::function<void(Collider2D*)> onTrigger;

  void OnCollisionEnter2D(const Collision2D& c) override {
    events.push_back("collision:" + c.gameObject->name);
    // Kept by value, so a test can look at the contact after the callback has returned.
    collisions.push_back(c);
    // Runs after the event is recorded, so a hook that changes the scene already finds its own
    // entry in the log.
    if (onCollision) onCollision(c);
  }
  void OnTriggerEnter2D(Collider2D* other) override {
    events.push_back("trigger:" + other->gameObject()->name);
    if (onTrigger) onTrigger(other);
  }
};

// A fresh engine with a fresh physics world; one frame of 0.02 s is one fixed step.
class PhysicsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterPhysicsComponents();
    engine_->SetPhysics(&world_);
  }

  // 50 steps are one second of play.
  void Steps(int n) { Frames(n, 0.02); }

  GameObject* Object(const std::string& name, Vector2 at, engine::Transform* parent = nullptr) {
    GameObject* o = engine::CreateGameObject(name, parent);
    o->transform()->SetPosition(at);
    return o;
  }
  // The component is added first and set up afterwards, so type and mass go through the setters of
  // a component already on its object.
  engine::Rigidbody2D* Body(GameObject* o, RigidbodyType2D type = RigidbodyType2D::Dynamic, float mass = 1) {
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    rb->SetBodyType(type);
    rb->SetMass(mass);
    return rb;
  }
  engine::CircleCollider2D* Circle(GameObject* o, float radius, bool trigger = false) {
    auto* c = o->AddComponent<engine::CircleCollider2D>();
    c->SetRadius(radius);
    c->SetIsTrigger(trigger);
    return c;
  }
  engine::BoxCollider2D* Box(GameObject* o, Vector2 size, bool trigger = false) {
    auto* c = o->AddComponent<engine::BoxCollider2D>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return c;
  }
  // A dynamic ball of radius 0.25.
  GameObject* Ball(const std::string& name, Vector2 at, float mass = 1) {
    GameObject* o = Object(name, at);
    Body(o, RigidbodyType2D::Dynamic, mass);
    Circle(o, 0.25f);
    return o;
  }
  // A static floor whose top is at y = 0.
  GameObject* Floor(const std::string& name = "floor") {
    // Centre at -0.5 with a height of 1 puts the top at 0, so a Ball comes to rest at y = 0.25.
    // The floor reaches from x = -20 to 20.
    GameObject* o = Object(name, {0, -0.5f});
    Box(o, {40, 1});
    return o;
  }
  static EventLog* Log(GameObject* o) { return o->AddComponent<EventLog>(); }
  // Keeps order and duplicates: an object hit through two of its colliders is named twice.
  static std::vector<std::string> Names(const std::vector<Collider2D*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->gameObject()->name);
    return out;
  }

  engine::PhysicsWorld world_;
};

}  // namespace physics_testing
