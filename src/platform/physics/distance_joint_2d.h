#pragma once

#include <cstddef>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/object.h"

class b2Joint;

namespace engine {

class PhysicsWorldImpl;
class Rigidbody2D;

// A rod between the Rigidbody2D of this object and `connectedBody` (or a fixed point of the world,
// `connectedAnchor` in world space, when there is none). Its length is the distance between the anchors
// when the joint is made, unless autoConfigureDistance is off; it never breaks, and the two bodies do
// not collide with each other unless enableCollision is set. Made when the component is enabled (at the
// next step, so a body connected right after AddComponent counts) or at once by SetConnectedBody.
class DistanceJoint2D final : public Component {
 public:
  static void Declare(Declaration<DistanceJoint2D>& d);
  ~DistanceJoint2D() override;

  Rigidbody2D* connectedBody() const { return connectedBody_.Get(); }
  void SetConnectedBody(Rigidbody2D* body);
  Vector2 anchor() const { return anchor_; }
  void SetAnchor(Vector2 anchor);
  Vector2 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(Vector2 anchor);
  bool autoConfigureDistance() const { return autoConfigureDistance_; }
  void SetAutoConfigureDistance(bool value) { autoConfigureDistance_ = value; }
  // The rod's length (once made, the length it was given).
  float distance() const { return distance_; }
  void SetDistance(float distance);
  // Only the longest distance is kept (a rope): the bodies may come closer.
  bool maxDistanceOnly() const { return maxDistanceOnly_; }
  void SetMaxDistanceOnly(bool value);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool value);

  Rigidbody2D* attachedRigidbody() const;
  // Whether the joint exists in the world now (false once either body is gone).
  bool hasJoint() const { return joint_ != nullptr; }
  // The distance between the two anchors now.
  float currentDistance() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorldImpl;
  void Remake();

  Ref<Rigidbody2D> connectedBody_;
  Vector2 anchor_{};
  Vector2 connectedAnchor_{};
  bool autoConfigureDistance_ = true;
  float distance_ = 1;
  bool maxDistanceOnly_ = false;
  bool enableCollision_ = false;

  PhysicsWorldImpl* world_ = nullptr;
  b2Joint* joint_ = nullptr;
  bool pending_ = false;
  // Once made, a joint that is made again (after its object was inactive) keeps its length.
  bool lengthKept_ = false;
  size_t listIndex_ = 0;
};

}  // namespace engine
