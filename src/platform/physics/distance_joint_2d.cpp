/*
 * Keeps a distance joint's settings and passes changes on to the physics world, which owns the
 * Box2D joint. Enabling only queues the joint for the next step, or for a later world when none
 * runs. Afterwards a setter either adjusts the live joint or has it remade. The flag lengthKept_
 * decides whether making it may measure the length again.
 */
#include "platform/physics/distance_joint_2d.h"

#include "platform/game_object.h"
#include "platform/internal/physics/world_impl.h"

namespace engine {

void DistanceJoint2D::Declare(Declaration<DistanceJoint2D>& d) {
  d.Field("connectedBody", &DistanceJoint2D::connectedBody_)
      .Field("anchor", &DistanceJoint2D::anchor_, Within(-kMaxFileCoordinate, kMaxFileCoordinate))
      .Field("connectedAnchor", &DistanceJoint2D::connectedAnchor_,
             Within(-kMaxFileCoordinate, kMaxFileCoordinate))
      .Field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance_)
      .Field("distance", &DistanceJoint2D::distance_, Within(0, kMaxFileCoordinate))
      .Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly_)
      .Field("enableCollision", &DistanceJoint2D::enableCollision_);
}

DistanceJoint2D::~DistanceJoint2D() {
  if (world_) world_->RemoveJoint(*this);
}

void DistanceJoint2D::OnEnable() {
  if (PhysicsWorldImpl* w = world_ ? world_ : PhysicsWorldImpl::Current())
    w->RequestJoint(*this);
  else
    PhysicsWorldImpl::Wait(*this);
}

void DistanceJoint2D::OnDisable() {
  if (world_) world_->RemoveJoint(*this);
}

void DistanceJoint2D::OnDestroy() {
  if (world_) world_->RemoveJoint(*this);
}

// RemoveJoint clears world_, so the current world is asked for afresh, and MakeJoint lists the
// component again.
void DistanceJoint2D::Remake() {
  if (world_) world_->RemoveJoint(*this);
  if (!isActiveAndEnabled()) return;
  if (PhysicsWorldImpl* w = PhysicsWorldImpl::Current()) w->MakeJoint(*this);
}

void DistanceJoint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody_ = body;
  lengthKept_ = false;
  Remake();
}

void DistanceJoint2D::SetAnchor(Vector2 anchor) {
  anchor_ = anchor;
  // Lets MakeJoint measure a new length if autoConfigureDistance is on; a joint still pending
  // picks up the anchor when made.
  lengthKept_ = false;
  if (joint_) Remake();
}

void DistanceJoint2D::SetConnectedAnchor(Vector2 anchor) {
  connectedAnchor_ = anchor;
  lengthKept_ = false;
  if (joint_) Remake();
}

void DistanceJoint2D::SetDistance(float distance) {
  if (distance >= 0 && distance < b2_linearSlop) distance = b2_linearSlop;
  distance_ = Bounded(*this, "distance", distance, b2_linearSlop, 2 * limits::kWorld, 1);
  // An explicit length must survive a later remake, even with autoConfigureDistance on.
  lengthKept_ = true;
  if (auto* j = static_cast<b2DistanceJoint*>(joint_)) {
    // Widen first so the limits never cross on the way.
    j->SetMaxLength(std::max(distance_, j->GetMaxLength()));
    // Going from 2 to 5, the maximum is already 5 here, so the minimum can rise to 5 too.
    j->SetMinLength(maxDistanceOnly_ ? 0 : distance_);
    j->SetMaxLength(distance_);
    j->SetLength(distance_);
  }
}

void DistanceJoint2D::SetMaxDistanceOnly(bool value) {
  maxDistanceOnly_ = value;
  if (auto* j = static_cast<b2DistanceJoint*>(joint_)) j->SetMinLength(value ? 0 : distance_);
}

void DistanceJoint2D::SetEnableCollision(bool value) {
  enableCollision_ = value;
  // Box2D fixes this choice at creation; lengthKept_ stays set, so the new joint has the same
  // length.
  if (joint_) Remake();
}

Rigidbody2D* DistanceJoint2D::attachedRigidbody() const {
  return gameObject()->GetComponent<Rigidbody2D>();
}

float DistanceJoint2D::currentDistance() const {
  if (!joint_) return 0;
  return (joint_->GetAnchorA() - joint_->GetAnchorB()).Length();
}

}  // namespace engine
