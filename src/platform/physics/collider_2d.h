#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/object.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorldImpl;
class Rigidbody2D;
class ShapeContext;

struct ContactPoint2D {
  Vector2 point;
  Vector2 normal;  // points from the other collider towards this one
};

// What OnCollisionEnter2D is told, from the receiving object's side: `collider`, `gameObject` and
// `rigidbody` are the other party; `otherCollider` and `otherRigidbody` are the receiver's own.
// Valid during the call only.
struct Collision2D {
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  // Velocity of the other body minus the receiver's, as they met.
  Vector2 relativeVelocity;
  int contactCount = 0;
  std::array<ContactPoint2D, 2> contacts{};
  ContactPoint2D GetContact(int index) const { return contacts[index > 0 ? 1 : 0]; }
};

// Base of the collider components. A collider takes part while it is enabled and its object is active;
// it is a shape of the Rigidbody2D on its object or on the nearest ancestor, or else of a static body
// of its own object. Changes to its settings take effect at once.
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 offset);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  // The body this collider is a shape of; null for a collider without one (static).
  Rigidbody2D* attachedRigidbody() const;
  // Whether the collider has shapes in a physics world now.
  bool isSimulated() const { return !fixtures_.empty(); }
  int shapeCount() const { return static_cast<int>(fixtures_.size()); }
  bool OverlapPoint(Vector2 point) const;
  // Creation order, which the world's queries and events are sorted by.
  uint64_t creationOrder() const { return order_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider2D();
  bool followingPoints() const { return following_; }
  void SetFollowingPoints(bool value) { following_ = value; }
  template <class T>
  static void DeclareCommon(Declaration<T>& d) {
    d.Field("isTrigger", &Collider2D::isTrigger_)
        .Field("offset", &Collider2D::offset_, Within(-kMaxFileCoordinate, kMaxFileCoordinate))
        .Field("friction", &Collider2D::friction_, Within(0, 1e3))
        .Field("bounciness", &Collider2D::bounciness_, Within(0, 1e3));
  }
  // The shapes must be rebuilt (a setting of the derived class changed).
  void ShapeChanged();
  // Friction and bounciness brought into the range Box2D takes, logging each change.
  void SanitizeMaterial();
  PhysicsWorldImpl* physicsWorld() const { return world_; }

 private:
  friend class PhysicsWorldImpl;
  friend class ShapeContext;
  // Adds this collider's shapes, in its object's local space, to the context.
  virtual void BuildShapes(ShapeContext& context) const = 0;

  bool isTrigger_ = false;
  Vector2 offset_{};
  float friction_ = 0.4f;
  float bounciness_ = 0;

  uint64_t order_ = 0;
  PhysicsWorldImpl* world_ = nullptr;
  b2Body* body_ = nullptr;
  Rigidbody2D* rigidbody_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  int layer_ = 0;  // the layer the Box2D filter was last told
  size_t listIndex_ = 0;
  size_t triggerIndex_ = SIZE_MAX;
  // Where the shapes were built relative to their body, to rebuild only when that changes.
  std::array<float, 6> placement_{};
  // An edge that works its points out from a transform when read (EdgeCollider2D::FollowEnd); the
  // world lists it while it has shapes, so a step or a query can bring it up to date first.
  bool following_ = false;
  size_t followIndex_ = SIZE_MAX;
  // Shapes the world keeps out of Box2D's broad phase (see PhysicsWorldImpl::ShouldHold): they lie in
  // world space, placed by the body pose below, each with a proxy in the world's own tree.
  bool held_ = false;
  size_t heldIndex_ = SIZE_MAX;
  std::array<float, 4> heldPose_{};  // x, y, sine, cosine
  std::vector<int> heldProxies_;     // one per fixture
  // New points whose place the fixtures and the tree do not show yet: queries are the only readers
  // of held shapes, so they are placed when one looks (PhysicsWorldImpl::FollowHeld).
  bool heldDirty_ = false;
};

class CircleCollider2D final : public Collider2D {
 public:
  static void Declare(Declaration<CircleCollider2D>& d);
  float radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  void BuildShapes(ShapeContext& context) const override;
  float radius_ = 0.5f;
};

class BoxCollider2D final : public Collider2D {
 public:
  static void Declare(Declaration<BoxCollider2D>& d);
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);

 private:
  void BuildShapes(ShapeContext& context) const override;
  Vector2 size_{1, 1};
};

// A simple polygon, convex or not, of any number of points (split into convex pieces underneath).
class PolygonCollider2D final : public Collider2D {
 public:
  static void Declare(Declaration<PolygonCollider2D>& d);
  const std::vector<Vector2>& points() const { return points_; }
  void SetPoints(std::span<const Vector2> points);
  void SetPoints(std::initializer_list<Vector2> points) {
    SetPoints(std::span<const Vector2>(points.begin(), points.size()));
  }

 private:
  void BuildShapes(ShapeContext& context) const override;
  std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// An open chain of two-sided segments. Rewriting the points with the same number of segments updates
// the shapes in place, so a line that follows moving objects every frame costs no shape churn.
class EdgeCollider2D final : public Collider2D {
 public:
  static void Declare(Declaration<EdgeCollider2D>& d);
  // While following, brought up to date first (a component is never const underneath).
  const std::vector<Vector2>& points() const {
    if (followingPoints()) const_cast<EdgeCollider2D*>(this)->CatchUpEnd();
    return points_;
  }
  // Ends FollowEnd: the last writer wins.
  void SetPoints(std::span<const Vector2> points);
  void SetPoints(std::initializer_list<Vector2> points) {
    SetPoints(std::span<const Vector2>(points.begin(), points.size()));
  }
  int edgeCount() const { return points_.size() < 2 ? 0 : static_cast<int>(points_.size()) - 1; }

  // Point 0 is `start`; point 1 follows `end`: its offset from this object along the object's world
  // axes (unit length, so the object's scale is not applied), times `unitsPerWorldUnit`. Further
  // points stay. The points are worked out only when something reads them: a query whose layers
  // could find the collider, a step it could collide in, points() or a copy. So a line between
  // moving objects costs nothing in the frames that do not look at it. While `end` is gone the
  // points last worked out stay.
  void FollowEnd(Vector2 start, Ref<Transform> end, float unitsPerWorldUnit);
  // The points stay where they were last worked out.
  void StopFollowing();
  bool following() const { return followingPoints(); }
  void CatchUp() override {
    if (followingPoints()) CatchUpEnd();
  }

 private:
  friend class PhysicsWorldImpl;
  void BuildShapes(ShapeContext& context) const override;
  // The followed points, without telling the world; whether they changed.
  bool WorkOutEnd();
  // The followed points, the shapes told of a change as SetPoints tells them.
  void CatchUpEnd();
  void PointsChanged();

  // Ends following without working the points out once more.
  void EndFollowing();

  std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
  Vector2 followStart_{};
  Ref<Transform> followEnd_;
  float followScale_ = 1;
};

}  // namespace engine
