/*
 * Holds a body's settings in the component and passes them on to Box2D when a body exists. Setters
 * store the bounded value first and then update the body, so what is set without one is kept for
 * later, whereas forces without a body are dropped. Reads of velocity and pose prefer the live
 * body and fall back to the stored velocity or the transform. Joining, enabling, mass and type go
 * through world_; simpler values are written to body_ directly.
 */
#include "platform/physics/rigidbody_2d.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/internal/physics/world_impl.h"
#include "platform/transform.h"

namespace engine {

void Rigidbody2D::Declare(Declaration<Rigidbody2D>& d) {
  d.Field("bodyType", &Rigidbody2D::bodyType_)
      .Field("mass", &Rigidbody2D::mass_, Above(0, limits::kMaxMass))
      .Field("gravityScale", &Rigidbody2D::gravityScale_,
             Within(-limits::kMaxGravityScale, limits::kMaxGravityScale))
      .Field("drag", &Rigidbody2D::drag_, Within(0, limits::kMaxDamping))
      .Field("angularDrag", &Rigidbody2D::angularDrag_, Within(0, limits::kMaxDamping))
      .Field("freezeRotation", &Rigidbody2D::freezeRotation_)
      .Field("simulated", &Rigidbody2D::simulated_)
      .Field("sleepMode", &Rigidbody2D::sleepMode_);
}

Rigidbody2D::~Rigidbody2D() {
  if (world_) world_->DestroyBody(*this, false);
}

// The early return lets Awake and OnEnable both call this without asking for a second body.
void Rigidbody2D::Join() {
  if (world_) return;
  if (PhysicsWorldImpl* w = PhysicsWorldImpl::Current())
    w->EnsureBody(*this);
  else
    PhysicsWorldImpl::Wait(*this);
}

namespace {

// Masses between 0 and the least one are raised silently: game code sets a mass from a count that
// may be 0, and a weightless dynamic body is not a fault.
float CheckedMass(const Rigidbody2D& rb, float mass) {
  // NaN and negative masses fail this test, so they reach Bounded instead of being raised
  // silently.
  if (mass >= 0 && mass < limits::kMinMass) return limits::kMinMass;
  return Bounded(rb, "mass", mass, limits::kMinMass, limits::kMaxMass, 1);
}

Vector2 CheckedVelocity(const Rigidbody2D& rb, Vector2 v) {
  return Bounded(rb, "velocity", v, limits::kMaxSpeed);
}

float CheckedAngularVelocity(const Rigidbody2D& rb, float degreesPerSecond) {
  // kMaxSpeed also bounds linear speed; here it counts as radians per second and is converted to
  // the argument's degrees.
  const float bound = limits::kMaxSpeed * Mathf::Rad2Deg;
  return Bounded(rb, "angular velocity", degreesPerSecond, -bound, bound, 0);
}

}  // namespace

// Loaded fields are written through the member pointers in Declare, not the setters, and the
// declared mass range starts at 0 rather than kMinMass, so each value is put through its setter's
// check here.
void Rigidbody2D::SanitizeSettings() {
  mass_ = CheckedMass(*this, mass_);
  gravityScale_ =
      Bounded(*this, "gravityScale", gravityScale_, -limits::kMaxGravityScale, limits::kMaxGravityScale, 1);
  drag_ = Bounded(*this, "drag", drag_, 0, limits::kMaxDamping, 0);
  angularDrag_ = Bounded(*this, "angularDrag", angularDrag_, 0, limits::kMaxDamping, 0);
  velocity_ = CheckedVelocity(*this, velocity_);
  angularVelocity_ = CheckedAngularVelocity(*this, angularVelocity_);
}

void Rigidbody2D::Awake() {
  Join();
}

void Rigidbody2D::OnEnable() {
  // simulated_ is passed, not true, so enabling the component leaves a body out of the world if it
  // was set as not simulated.
  if (world_)
    world_->SetBodyEnabled(*this, simulated_);
  else
    Join();
}

void Rigidbody2D::OnDisable() {
  if (world_) world_->SetBodyEnabled(*this, false);
}

void Rigidbody2D::OnDestroy() {
  if (world_) world_->DestroyBody(*this, true);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type == bodyType_) return;
  bodyType_ = type;
  if (world_) world_->ApplyType(*this);
}

void Rigidbody2D::SetMass(float mass) {
  mass_ = CheckedMass(*this, mass);
  if (world_) world_->ApplyMass(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale_ =
      Bounded(*this, "gravityScale", scale, -limits::kMaxGravityScale, limits::kMaxGravityScale, 1);
  if (body_) body_->SetGravityScale(gravityScale_);
}

void Rigidbody2D::SetDrag(float drag) {
  drag_ = Bounded(*this, "drag", drag, 0, limits::kMaxDamping, 0);
  if (body_) body_->SetLinearDamping(drag_);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  angularDrag_ = Bounded(*this, "angularDrag", drag, 0, limits::kMaxDamping, 0);
  if (body_) body_->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::SetFreezeRotation(bool value) {
  freezeRotation_ = value;
  if (!body_) return;
  body_->SetFixedRotation(value);  // Box2D recomputes the mass from the shapes here
  // Puts mass_ back, so it has to follow SetFixedRotation. world_ needs no check, as a body is
  // taken to imply a world.
  world_->ApplyMass(*this);
}

void Rigidbody2D::SetSimulated(bool value) {
  simulated_ = value;
  if (world_) world_->SetBodyEnabled(*this, value && isActiveAndEnabled());
}

void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode) {
  sleepMode_ = mode;
  if (!body_) return;
  // StartAwake and StartAsleep act alike here; neither puts a running body to sleep.
  body_->SetSleepingAllowed(mode != RigidbodySleepMode2D::NeverSleep);
}

Vector2 Rigidbody2D::velocity() const {
  if (!body_) return velocity_;
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
  velocity_ = CheckedVelocity(*this, v);
  if (body_) body_->SetLinearVelocity({velocity_.x, velocity_.y});
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * Mathf::Rad2Deg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  angularVelocity_ = CheckedAngularVelocity(*this, degreesPerSecond);
  if (body_) body_->SetAngularVelocity(angularVelocity_ * Mathf::Deg2Rad);
}

Vector2 Rigidbody2D::position() const {
  if (!body_) return transform()->position();
  b2Vec2 p = body_->GetPosition();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
  return body_ ? body_->GetAngle() * Mathf::Rad2Deg : transform()->rotation().zAngle();
}

void Rigidbody2D::SetPosition(Vector2 p) {
  // Through the transform, which moves the body and everything that follows the object.
  Transform* t = transform();
  t->SetPosition({p.x, p.y, t->position().z});
}

void Rigidbody2D::SetRotation(float degrees) {
  transform()->SetRotation(Quaternion::Euler(0, 0, degrees));
}

void Rigidbody2D::MovePosition(Vector2 target) {
  target = Bounded(*this, "move target", target, limits::kWorld);
  if (!body_) {
    SetPosition(target);
    return;
  }
  // QueueMove takes only the component, so the target must be stored first. There is one slot: a
  // later call overwrites it.
  moveTarget_ = target;
  world_->QueueMove(*this);
}

// An impulse of 10 on a dynamic body of mass 2 changes its speed by 5 at once; a force of 10 adds
// about 0.1 over 0.02 s. The true argument wakes the body, as Box2D ignores forces on a sleeping
// one.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
  if (!body_) return;
  force = Bounded(*this, "force", force, limits::kMaxForce);
  if (mode == ForceMode2D::Impulse)
    body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
  else
    body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!body_) return;
  torque = Bounded(*this, "torque", torque, -limits::kMaxForce, limits::kMaxForce, 0);
  if (mode == ForceMode2D::Impulse)
    body_->ApplyAngularImpulse(torque, true);
  else
    body_->ApplyTorque(torque, true);
}

bool Rigidbody2D::IsAwake() const {
  return body_ && body_->IsAwake();
}

void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}

void Rigidbody2D::Sleep() {
  // Box2D clears the velocity and pending forces here, so waking the body later does not resume
  // its motion.
  if (body_) body_->SetAwake(false);
}

}  // namespace engine
