#include "platform/physics/physics_2d.h"

#include <cmath>

#include "platform/internal/physics/world_impl.h"
#include "platform/physics/physics.h"

namespace engine {

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody2D>();
  ComponentRegistry::Register<CircleCollider2D>();
  ComponentRegistry::Register<BoxCollider2D>();
  ComponentRegistry::Register<PolygonCollider2D>();
  ComponentRegistry::Register<EdgeCollider2D>();
  ComponentRegistry::Register<DistanceJoint2D>();
}

namespace Physics2D {

void OverlapCircleAll(Vector2 point, float radius, LayerMask mask, std::vector<Collider2D*>& out) {
  out.clear();
  PhysicsWorldImpl* w = PhysicsWorldImpl::Current();
  // A query of no finite place finds nothing (Box2D's tree would be walked with a box of NaN).
  if (!w || !(radius >= 0) || !Finite({point.x, point.y}) || !std::isfinite(radius)) return;
  b2CircleShape circle;
  circle.m_p.Set(point.x, point.y);
  circle.m_radius = radius;
  w->Overlap(circle, mask, out);
}

std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius, LayerMask mask) {
  std::vector<Collider2D*> out;
  OverlapCircleAll(point, radius, mask, out);
  return out;
}

Collider2D* OverlapCircle(Vector2 point, float radius, LayerMask mask) {
  // Walkers search every frame: the result list is kept, so a search does not allocate.
  static thread_local std::vector<Collider2D*> found;
  OverlapCircleAll(point, radius, mask, found);
  return found.empty() ? nullptr : found.front();
}

std::vector<Collider2D*> OverlapPointAll(Vector2 point, LayerMask mask) {
  std::vector<Collider2D*> out;
  PhysicsWorldImpl* w = PhysicsWorldImpl::Current();
  if (!w || !Finite({point.x, point.y})) return out;
  // A circle of no size is a point to Box2D's overlap test, but edges (which have a skin) would count.
  b2CircleShape circle;
  circle.m_p.Set(point.x, point.y);
  circle.m_radius = 0;
  w->Overlap(circle, mask, out);
  std::erase_if(out, [&](const Collider2D* c) { return !c->OverlapPoint(point); });
  return out;
}

Vector2 gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->settings().gravity : Vector2{0, -9.81f};
}

void SetGravity(Vector2 g) {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) return;
  PhysicsSettings s = w->settings();
  s.gravity = g;
  w->SetSettings(s);
}

}  // namespace Physics2D
}  // namespace engine
