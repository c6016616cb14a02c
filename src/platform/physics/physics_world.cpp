#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/game_object.h"
#include "platform/internal/physics/world_impl.h"
#include "platform/services/log.h"
#include "platform/transform.h"

namespace engine {
namespace {

constexpr size_t kNotListed = SIZE_MAX;

// Components that woke while no world ran, by id (they may be gone by the time a world comes).
std::vector<ObjectId>& Waiting() {
  static std::vector<ObjectId> waiting;
  return waiting;
}

b2Vec2 ToB2(Vector2 v) {
  return {v.x, v.y};
}
Vector2 FromB2(b2Vec2 v) {
  return {v.x, v.y};
}

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      return b2_staticBody;
    case RigidbodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

template <class T>
void AddTo(std::vector<T*>& list, T* item, size_t T::*index) {
  item->*index = list.size();
  list.push_back(item);
}

// Swap-and-pop removal from a list whose entries know their place: `ownerOf(entry)` is the object
// an entry stands for, and `index` the member where that object keeps its place in the list.
template <class Entry, class T, class OwnerOf>
bool RemoveFrom(std::vector<Entry>& list, T& item, size_t T::*index, OwnerOf ownerOf) {
  size_t i = item.*index;
  if (i >= list.size() || ownerOf(list[i]) != &item) {
    item.*index = kNotListed;
    return false;
  }
  list[i] = std::move(list.back());
  ownerOf(list[i])->*index = i;
  list.pop_back();
  // After the move: the item may have been the last one, moved onto itself.
  item.*index = kNotListed;
  return true;
}

template <class T>
bool RemoveFrom(std::vector<T*>& list, T* item, size_t T::*index) {
  return RemoveFrom(list, *item, index, [](T* entry) { return entry; });
}

float WrapAngle(float a) {
  return std::remainder(a, 2 * b2_pi);
}

bool SamePose(const b2Body* body, const Pose2D& pose) {
  b2Vec2 d = body->GetPosition() - pose.p;
  return std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f &&
         std::fabs(WrapAngle(body->GetAngle() - pose.angle)) <= 1e-6f;
}

// The rotation about z whose sine and cosine Box2D keeps, without trigonometry; the branch keeps
// small angles exact (the half-angle sine from 1 - cos would lose them).
Quaternion ZRotation(const b2Rot& q) {
  if (q.c >= 0) {
    float w = std::sqrt(0.5f * (1 + q.c));
    return {0, 0, q.s / (2 * w), w};
  }
  float z = std::copysign(std::sqrt(0.5f * (1 - q.c)), q.s);
  return {0, 0, z, q.s / (2 * z)};
}

std::array<float, 6> PlacementOf(const ShapeFrame& f) {
  return {f.origin.x, f.origin.y, f.ex.x, f.ex.y, f.ey.x, f.ey.y};
}

ShapeFrame FrameFromPlacement(const std::array<float, 6>& p) {
  ShapeFrame f;
  f.origin.Set(p[0], p[1]);
  f.ex.Set(p[2], p[3]);
  f.ey.Set(p[4], p[5]);
  return f;
}

Collider2D* ResolveCollider(ObjectId id) {
  return static_cast<Collider2D*>(Object::Resolve(id));
}

int DepthOf(const GameObject& o) {
  int d = 0;
  for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

Pose2D PoseOf(const Transform& t) {
  Vector3 p = t.position();
  return {{p.x, p.y}, t.rotation().zAngle() * Mathf::Deg2Rad};
}

bool Finite(b2Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

std::string NumberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void ReportRefused(const Component& c, const std::string& problem) {
  Log::Error("Physics: " + c.TypeName() + " on '" + c.name() + "': " + problem);
}

float Bounded(const Component& c, const char* what, float v, float lo, float hi, float fallback) {
  float r = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
  if (r != v)
    ReportRefused(c, std::string(what) + " " + NumberText(v) + " out of range [" + NumberText(lo) + ", " +
                         NumberText(hi) + "], " + NumberText(r) + " used");
  return r;
}

Vector2 Bounded(const Component& c, const char* what, Vector2 v, float bound) {
  auto limit = [&](float x) { return std::isnan(x) ? 0.0f : std::clamp(x, -bound, bound); };
  Vector2 r{limit(v.x), limit(v.y)};
  if (r.x != v.x || r.y != v.y)
    ReportRefused(c, std::string(what) + " (" + NumberText(v.x) + ", " + NumberText(v.y) +
                         ") out of range ±" + NumberText(bound) + ", (" + NumberText(r.x) + ", " +
                         NumberText(r.y) + ") used");
  return r;
}

Pose2D BodyPoseOf(const Transform& t) {
  Pose2D pose = PoseOf(t);
  auto limit = [](float x) { return std::isnan(x) ? 0.0f : std::clamp(x, -limits::kWorld, limits::kWorld); };
  b2Vec2 p{limit(pose.p.x), limit(pose.p.y)};
  float angle = std::isfinite(pose.angle) ? pose.angle : 0.0f;
  if (p != pose.p || angle != pose.angle)
    Log::Error("Physics: '" + t.gameObject()->name + "': pose (" + NumberText(pose.p.x) + ", " +
               NumberText(pose.p.y) + ", " + NumberText(pose.angle * Mathf::Rad2Deg) +
               " degrees) is outside the world (±" + NumberText(limits::kWorld) + "), the body is kept at (" +
               NumberText(p.x) + ", " + NumberText(p.y) + ")");
  return {p, angle};
}

void PoseNode::OnPoseWritten() {
  world.PoseWritten(*this);
}

// ---- PhysicsWorld ------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : impl_(std::make_unique<PhysicsWorldImpl>(settings)) {}

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  if (Engine::HasCurrent() && Engine::Current().physics() == this) Engine::Current().SetPhysics(nullptr);
}

PhysicsWorld* PhysicsWorld::Current() {
  if (!Engine::HasCurrent()) return nullptr;
  return dynamic_cast<PhysicsWorld*>(Engine::Current().physics());
}

const PhysicsSettings& PhysicsWorld::settings() const {
  return impl_->settings();
}
void PhysicsWorld::SetSettings(const PhysicsSettings& settings) {
  impl_->SetSettings(settings);
}
void PhysicsWorld::Step(float dt) {
  impl_->Step(dt);
}
void PhysicsWorld::DeliverEvents() {
  impl_->DeliverEvents();
}
bool PhysicsWorld::isStepping() const {
  return impl_->stepping();
}
PhysicsStats PhysicsWorld::stats() const {
  return impl_->stats();
}

// ---- the world -------------------------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(const PhysicsSettings& settings) : world_(ToB2(settings.gravity)) {
  SetSettings(settings);
  world_.SetContactListener(this);
  world_.SetContactFilter(this);
  world_.SetDestructionListener(this);
  // Forces are cleared after all sub-steps, so AddForce acts for the whole fixed step.
  world_.SetAutoClearForces(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // The components outlive the world: they forget it here and wait for the next world that runs,
  // bodies first so that colliders and joints find theirs.
  for (BodySlot& slot : bodies_) {
    Rigidbody2D* rb = slot.rb;
    rb->world_ = nullptr;
    rb->body_ = nullptr;
    rb->moveQueued_ = false;
    rb->heldShapes_ = 0;
    Wait(*rb);
  }
  for (ColliderSlot& slot : colliders_) {
    Collider2D* c = slot.collider;
    c->world_ = nullptr;
    c->body_ = nullptr;
    c->rigidbody_ = nullptr;
    c->fixtures_.clear();
    c->triggerIndex_ = kNotListed;
    c->held_ = false;
    c->heldIndex_ = kNotListed;
    c->heldProxies_.clear();
    c->followIndex_ = kNotListed;
    Wait(*c);
  }
  for (DistanceJoint2D* j : joints_) {
    j->world_ = nullptr;
    j->joint_ = nullptr;
    j->pending_ = false;
    Wait(*j);
  }
  for (auto& [object, node] : nodes_)
    if (object->transform()->poseListener() == node.get()) object->transform()->SetPoseListener(nullptr);
  world_.SetDestructionListener(nullptr);
}

PhysicsWorldImpl* PhysicsWorldImpl::Current() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? &w->impl() : nullptr;
}

void PhysicsWorldImpl::SetSettings(const PhysicsSettings& s) {
  settings_ = s;
  settings_.subSteps = std::max(1, s.subSteps);
  settings_.velocityIterations = std::max(1, s.velocityIterations);
  settings_.positionIterations = std::max(0, s.positionIterations);
  auto limit = [](float g) {
    return std::isnan(g) ? 0.0f : std::clamp(g, -limits::kMaxGravity, limits::kMaxGravity);
  };
  settings_.gravity = {limit(s.gravity.x), limit(s.gravity.y)};
  if (settings_.gravity.x != s.gravity.x || settings_.gravity.y != s.gravity.y)
    Log::Error("Physics: gravity (" + NumberText(s.gravity.x) + ", " + NumberText(s.gravity.y) +
               ") out of range ±" + NumberText(limits::kMaxGravity) + ", (" +
               NumberText(settings_.gravity.x) + ", " + NumberText(settings_.gravity.y) + ") used");
  world_.SetGravity(ToB2(settings_.gravity));
}

PhysicsStats PhysicsWorldImpl::stats() const {
  PhysicsStats s;
  s.bodies = static_cast<int>(bodies_.size());
  for (const ColliderSlot& slot : colliders_)
    if (!slot.collider->fixtures_.empty()) ++s.colliders;
  s.triggers = static_cast<int>(triggers_.size());
  for (const DistanceJoint2D* j : joints_)
    if (j->joint_) ++s.joints;
  s.contacts = world_.GetContactCount();
  return s;
}

bool PhysicsWorldImpl::Refuse(const char* what) const {
  if (!stepping_ && !world_.IsLocked()) return false;
  Log::Error(std::string("Physics: ") + what + " refused while the world is stepping");
  return true;
}

void PhysicsWorldImpl::Wait(const Component& c) {
  auto& w = Waiting();
  // Ids of components freed while waiting resolve to nothing; drop them now and then.
  if (w.size() >= 4096) std::erase_if(w, [](ObjectId id) { return Object::Resolve(id) == nullptr; });
  w.push_back(c.instanceId());
}

void PhysicsWorldImpl::EnsureAdopted() {
  if (Waiting().empty() || Current() != this) return;
  std::vector<ObjectId> due;
  due.swap(Waiting());
  for (ObjectId id : due) {
    auto* c = dynamic_cast<Component*>(Object::Resolve(id));
    if (!c || !c->gameObject()->activeInHierarchy()) continue;
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c)) {
      if (!rb->world_) EnsureBody(*rb);
    } else if (auto* col = dynamic_cast<Collider2D*>(c)) {
      if (!col->world_ && col->isActiveAndEnabled()) Attach(*col);
    } else if (auto* j = dynamic_cast<DistanceJoint2D*>(c)) {
      if (!j->world_ && j->isActiveAndEnabled()) RequestJoint(*j);
    }
  }
}

// ---- nodes -------------------------------------------------------------------------------------------

PoseNode& PhysicsWorldImpl::NodeFor(GameObject& o) {
  auto& slot = nodes_[&o];
  if (!slot) {
    slot = std::make_unique<PoseNode>(*this, o);
    o.transform()->SetPoseListener(slot.get());
  }
  return *slot;
}

void PhysicsWorldImpl::ReleaseNodeIfEmpty(GameObject& o, bool objectAlive) {
  auto it = nodes_.find(&o);
  if (it == nodes_.end()) return;
  PoseNode& n = *it->second;
  if (n.rigidbody || n.staticBody || !n.colliders.empty()) return;
  // While the object is being freed its transform may already be gone; nothing reads the listener then.
  if (objectAlive && o.transform()->poseListener() == &n) o.transform()->SetPoseListener(nullptr);
  nodes_.erase(it);
}

void PhysicsWorldImpl::PoseWritten(PoseNode& n) {
  if (stepping_) return;
  Pose2D pose = BodyPoseOf(*n.object.transform());
  if (Rigidbody2D* rb = n.rigidbody; rb && rb->body_) {
    Teleport(rb->body_, pose);
    BodySlot& slot = bodies_[rb->listIndex_];
    int depth = DepthOf(n.object);
    if (depth != slot.depth) {
      slot.depth = depth;
      bodiesOrdered_ = false;
    }
  }
  if (n.staticBody) Teleport(n.staticBody, pose);
  if (n.colliders.empty()) return;
  for (const Collider2D* c : n.colliders)
    if (c->held_ && !c->rigidbody_) heldStale_ = true;
  // The usual write (a body moved with its shapes) changes no collider: it must not copy the list
  // below, or every walker's move costs an allocation a frame.
  if (std::none_of(n.colliders.begin(), n.colliders.end(),
                   [&](const Collider2D* c) { return WorkAfterPoseWrite(*c) != ColliderWork::None; }))
    return;
  // Rebinding changes the node's list; its membership (this object's colliders) stays the same.
  std::vector<Collider2D*> list = n.colliders;
  for (Collider2D* c : list) {
    switch (WorkAfterPoseWrite(*c)) {
      case ColliderWork::Rebind:
        Unbind(*c);
        Bind(*c);
        break;
      case ColliderWork::Rebuild:
        Rebuild(*c);
        break;
      case ColliderWork::None:
        break;
    }
  }
}

PhysicsWorldImpl::ColliderWork PhysicsWorldImpl::WorkAfterPoseWrite(const Collider2D& c) const {
  if (c.world_ != this) return ColliderWork::None;
  // A body on the collider's own object stays the nearest one whatever is written (a walker's every
  // move); only a collider below its body has to look up the hierarchy again.
  const bool ownBody = c.rigidbody_ && c.rigidbody_->gameObject() == c.gameObject();
  if (!ownBody && RigidbodyFor(c) != c.rigidbody_) return ColliderWork::Rebind;
  if (!ShapeFrame::Of(*c.transform(), BodyOwner(c)).Near(FrameFromPlacement(c.placement_)))
    return ColliderWork::Rebuild;
  return ColliderWork::None;
}

void PhysicsWorldImpl::Teleport(b2Body* body, const Pose2D& pose) {
  if (SamePose(body, pose) || Refuse("moving a body")) return;
  body->SetTransform(pose.p, pose.angle);
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
  if (auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer)) {
    RememberPose(*rb);
    if (rb->heldShapes_ > 0) heldStale_ = true;
  }
}

void PhysicsWorldImpl::RememberPose(Rigidbody2D& rb) {
  BodySlot& slot = bodies_[rb.listIndex_];
  slot.lastP = rb.body_->GetTransform().p;
  slot.lastQ = rb.body_->GetTransform().q;
}

void PhysicsWorldImpl::RemoveSlot(Rigidbody2D& rb) {
  if (RemoveFrom(bodies_, rb, &Rigidbody2D::listIndex_, [](BodySlot& slot) { return slot.rb; }))
    bodiesOrdered_ = false;
}

// ---- bodies ------------------------------------------------------------------------------------------

b2Body* PhysicsWorldImpl::EnsureBody(Rigidbody2D& rb) {
  if (rb.body_) return rb.world_ == this ? rb.body_ : nullptr;
  GameObject& o = *rb.gameObject();
  if (!o.activeInHierarchy() || Refuse("creating a body")) return nullptr;
  Pose2D pose = BodyPoseOf(*rb.transform());
  // Settings read from a file reach here without passing the setters.
  rb.SanitizeSettings();
  b2BodyDef def;
  def.type = ToB2(rb.bodyType_);
  def.position = pose.p;
  def.angle = pose.angle;
  def.linearVelocity = ToB2(rb.velocity_);
  def.angularVelocity = rb.angularVelocity_ * Mathf::Deg2Rad;
  def.linearDamping = rb.drag_;
  def.angularDamping = rb.angularDrag_;
  def.gravityScale = rb.gravityScale_;
  def.fixedRotation = rb.freezeRotation_;
  def.allowSleep = rb.sleepMode_ != RigidbodySleepMode2D::NeverSleep;
  def.awake = rb.sleepMode_ != RigidbodySleepMode2D::StartAsleep;
  def.enabled = rb.simulated_ && rb.isActiveAndEnabled();
  def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
  rb.body_ = world_.CreateBody(&def);
  rb.world_ = this;
  rb.listIndex_ = bodies_.size();
  bodies_.push_back({rb.body_, &rb, DepthOf(o), rb.body_->GetTransform().p, rb.body_->GetTransform().q});
  bodiesOrdered_ = false;
  NodeFor(o).rigidbody = &rb;
  ApplyMass(rb);
  // Colliders below that were shapes of another body (or of their own static one) now belong here.
  for (Collider2D* c : o.GetComponentsInChildren<Collider2D>())
    if (c->world_ == this && c->body_ && c->body_ != rb.body_ && RigidbodyFor(*c) == &rb) {
      Unbind(*c);
      Bind(*c);
    }
  return rb.body_;
}

void PhysicsWorldImpl::DestroyBody(Rigidbody2D& rb, bool objectAlive) {
  if (!rb.body_ || Refuse("destroying a body")) return;
  b2Body* body = rb.body_;
  std::vector<Collider2D*> shapes;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    if (Collider2D* c = ColliderOf(f); std::find(shapes.begin(), shapes.end(), c) == shapes.end())
      shapes.push_back(c);
  if (rb.heldShapes_ > 0)
    for (Collider2D* c : held_)
      if (c->rigidbody_ == &rb) shapes.push_back(c);
  for (Collider2D* c : shapes) Unbind(*c);
  if (rb.moveQueued_) {
    std::erase(movers_, &rb);
    rb.moveQueued_ = false;
  }
  RemoveSlot(rb);
  if (auto it = nodes_.find(rb.gameObject()); it != nodes_.end()) it->second->rigidbody = nullptr;
  // Joints on the body go with it; SayGoodbye tells their components.
  world_.DestroyBody(body);
  rb.body_ = nullptr;
  rb.world_ = nullptr;
  if (objectAlive)
    for (Collider2D* c : shapes)
      if (c->world_ == this) Bind(*c);
  ReleaseNodeIfEmpty(*rb.gameObject(), objectAlive);
}

void PhysicsWorldImpl::SetBodyEnabled(Rigidbody2D& rb, bool enabled) {
  if (!rb.body_ || rb.body_->IsEnabled() == enabled || Refuse("enabling a body")) return;
  rb.body_->SetEnabled(enabled);
  pairGridDirty_ = true;
}

void PhysicsWorldImpl::ApplyType(Rigidbody2D& rb) {
  if (!rb.body_ || Refuse("changing a body type")) return;
  // Box2D drops the body's contacts and pairs its shapes anew, so touches begin again; the trigger
  // pairs of its shapes are forgotten to the same end (see ForgetOverlaps).
  rb.body_->SetType(ToB2(rb.bodyType_));
  for (const b2Fixture* f = rb.body_->GetFixtureList(); f; f = f->GetNext())
    if (const Collider2D* c = ColliderOf(f)) ForgetOverlaps(*c);
  ApplyMass(rb);
}

void PhysicsWorldImpl::ApplyMass(Rigidbody2D& rb) {
  b2Body* b = rb.body_;
  if (!b || b->GetType() != b2_dynamicBody || world_.IsLocked()) return;
  // The shapes give the centre and the spread of the mass; the amount is the body's own setting.
  b->ResetMassData();
  bool solid = false;
  for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) solid |= f->GetDensity() > 0;
  b2MassData md;
  b->GetMassData(&md);
  float m = std::max(rb.mass_, limits::kMinMass);  // in range already (SanitizeSettings)
  if (solid && md.mass > 0) {
    md.I *= m / md.mass;
  } else {
    md.center.SetZero();
    md.I = 0.125f * m;  // a disc of radius 0.5
  }
  md.mass = m;
  b->SetMassData(&md);
}

void PhysicsWorldImpl::QueueMove(Rigidbody2D& rb) {
  if (rb.moveQueued_) return;
  rb.moveQueued_ = true;
  movers_.push_back(&rb);
}

// ---- colliders -------------------------------------------------------------------------------------

Rigidbody2D* PhysicsWorldImpl::RigidbodyFor(const Collider2D& c) const {
  return c.gameObject()->GetComponentInParent<Rigidbody2D>();
}

const Transform& PhysicsWorldImpl::BodyOwner(const Collider2D& c) const {
  return c.rigidbody_ ? *c.rigidbody_->transform() : *c.transform();
}

void PhysicsWorldImpl::Attach(Collider2D& c) {
  if (c.world_ || Refuse("adding a collider")) return;
  c.world_ = this;
  c.layer_ = c.gameObject()->layer;
  NodeFor(*c.gameObject()).colliders.push_back(&c);
  c.listIndex_ = colliders_.size();
  colliders_.push_back({&c, c.gameObject(), c.layer_});
  if (c.isTrigger_) AddTo(triggers_, &c, &Collider2D::triggerIndex_);
  Bind(c);
}

void PhysicsWorldImpl::Detach(Collider2D& c, bool objectAlive) {
  if (c.world_ != this || Refuse("removing a collider")) return;
  Unbind(c);
  RemoveColliderSlot(c);
  RemoveFrom(triggers_, &c, &Collider2D::triggerIndex_);
  ForgetOverlaps(c);
  if (auto it = nodes_.find(c.gameObject()); it != nodes_.end()) std::erase(it->second->colliders, &c);
  c.world_ = nullptr;
  ReleaseNodeIfEmpty(*c.gameObject(), objectAlive);
}

void PhysicsWorldImpl::RemoveColliderSlot(Collider2D& c) {
  RemoveFrom(colliders_, c, &Collider2D::listIndex_, [](ColliderSlot& slot) { return slot.collider; });
}

void PhysicsWorldImpl::Bind(Collider2D& c) {
  // The ends may have moved while the collider was away: its shapes are built from where they are.
  if (c.following_) static_cast<EdgeCollider2D&>(c).WorkOutEnd();
  BindShapes(c);
  if (c.following_ && c.body_) ListFollower(c);
}

void PhysicsWorldImpl::BindShapes(Collider2D& c) {
  Rigidbody2D* rb = RigidbodyFor(c);
  b2Body* body = rb ? EnsureBody(*rb) : nullptr;
  if (!body) rb = nullptr;
  if (ShouldHold(c)) {
    // The shapes go to the holder; the collider still belongs to its body for everything it tells.
    c.body_ = Holder();
    c.rigidbody_ = rb;
    c.held_ = true;
    AddTo(held_, &c, &Collider2D::heldIndex_);
    if (rb) ++rb->heldShapes_;
    BuildFixtures(c);
    return;
  }
  if (!body) {
    rb = nullptr;
    PoseNode& n = NodeFor(*c.gameObject());
    if (!n.staticBody) {
      Pose2D pose = BodyPoseOf(*c.transform());
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = pose.p;
      def.angle = pose.angle;
      n.staticBody = world_.CreateBody(&def);
    }
    body = n.staticBody;
  }
  c.body_ = body;
  c.rigidbody_ = rb;
  BuildFixtures(c);
  if (rb) ApplyMass(*rb);
}

void PhysicsWorldImpl::Unbind(Collider2D& c) {
  UnlistFollower(c);
  if (!c.body_) return;
  DestroyFixtures(c);
  if (c.held_) {
    RemoveFrom(held_, &c, &Collider2D::heldIndex_);
    if (c.rigidbody_) --c.rigidbody_->heldShapes_;
    c.held_ = false;
    c.body_ = nullptr;
    c.rigidbody_ = nullptr;
    return;
  }
  b2Body* body = c.body_;
  Rigidbody2D* rb = c.rigidbody_;
  c.body_ = nullptr;
  c.rigidbody_ = nullptr;
  if (rb) {
    ApplyMass(*rb);
    return;
  }
  // The object's own static body goes with the last collider on it.
  auto it = nodes_.find(c.gameObject());
  if (it == nodes_.end() || it->second->staticBody != body) return;
  PoseNode& n = *it->second;
  for (const Collider2D* other : n.colliders)
    if (other->body_ == body) return;
  world_.DestroyBody(body);
  n.staticBody = nullptr;
}

void PhysicsWorldImpl::DestroyFixtures(Collider2D& c) {
  for (int proxy : c.heldProxies_) heldTree_.DestroyProxy(proxy);
  c.heldProxies_.clear();
  c.heldDirty_ = false;  // new fixtures are built from the points as they are
  for (b2Fixture* f : c.fixtures_) c.body_->DestroyFixture(f);
  c.fixtures_.clear();
  pairGridDirty_ = true;
}

void PhysicsWorldImpl::BuildFixtures(Collider2D& c) {
  c.SanitizeMaterial();
  ShapeFrame frame = ShapeFrame::Of(*c.transform(), BodyOwner(c));
  b2Transform hold;
  if (c.held_) hold = HoldPose(c);
  ShapeContext ctx(c, frame, c.held_ ? &hold : nullptr);
  c.BuildShapes(ctx);
  c.placement_ = PlacementOf(frame);
  if (c.held_) {
    c.heldPose_ = {hold.p.x, hold.p.y, hold.q.s, hold.q.c};
    PlaceHeldProxies(c, true);
  }
  pairGridDirty_ = true;
}

void PhysicsWorldImpl::Rebuild(Collider2D& c) {
  if (c.world_ != this || !c.body_ || Refuse("changing a collider")) return;
  if (ShouldHold(c) != c.held_) {
    Unbind(c);
    Bind(c);
    return;
  }
  DestroyFixtures(c);
  BuildFixtures(c);
  if (c.rigidbody_) ApplyMass(*c.rigidbody_);
}

void PhysicsWorldImpl::ApplyTrigger(Collider2D& c) {
  if (c.world_ != this || Refuse("changing a trigger")) return;
  if (c.isTrigger_ && c.triggerIndex_ == kNotListed) AddTo(triggers_, &c, &Collider2D::triggerIndex_);
  if (!c.isTrigger_) RemoveFrom(triggers_, &c, &Collider2D::triggerIndex_);
  // Triggers carry no mass, so the body's centre may move: rebuild rather than flip the flag. The new
  // fixtures make new Box2D contacts; the trigger pairs go too.
  ForgetOverlaps(c);
  Rebuild(c);
}

void PhysicsWorldImpl::ForgetOverlaps(const Collider2D& c) {
  // What is still overlapping after the change is found by the next pass as a pair that begins.
  std::erase_if(previousOverlaps_, [&](const OverlapPair& p) { return p.a == &c || p.b == &c; });
}

void PhysicsWorldImpl::ApplyMaterial(Collider2D& c) {
  c.SanitizeMaterial();
  for (b2Fixture* f : c.fixtures_) {
    f->SetFriction(c.friction_);
    f->SetRestitution(c.bounciness_);
  }
  // Box2D mixes the two fixtures' values once per contact; contacts made from now on see the change.
}

bool PhysicsWorldImpl::UpdateEdgesInPlace(EdgeCollider2D& c) {
  if (c.world_ != this || !c.body_ || c.fixtures_.empty() || Refuse("changing a collider")) return false;
  static thread_local std::vector<std::array<b2Vec2, 2>> segments;
  if (c.held_) {
    // Lines rewritten while nothing looks at them are placed when a query does. The segments are
    // checked now, by the frame they will be placed with (the collider's place on its body, which a
    // pose write keeps), so points that need a rebuild (out of range, a segment more or less) are
    // refused and reported at once, as before.
    if (ShapeContext::MapEdges(FrameFromPlacement(c.placement_), c.points_, c.offset(), segments) ||
        segments.size() != c.fixtures_.size())
      return false;
    c.heldDirty_ = true;
    heldStale_ = true;
    return true;
  }
  ShapeFrame frame = ShapeFrame::Of(*c.transform(), BodyOwner(c));
  // Points out of range go through a rebuild, which tells of them.
  if (ShapeContext::MapEdges(frame, c.points_, c.offset(), segments) || segments.size() != c.fixtures_.size())
    return false;
  c.placement_ = PlacementOf(frame);
  bool moved = false;
  for (size_t i = 0; i < segments.size(); ++i) {
    auto* edge = static_cast<b2EdgeShape*>(c.fixtures_[i]->GetShape());
    moved = moved || edge->m_vertex1 != segments[i][0] || edge->m_vertex2 != segments[i][1];
    edge->m_vertex1 = segments[i][0];
    edge->m_vertex2 = segments[i][1];
  }
  if (!moved) return true;
  // Lines are rewritten every frame, several on one ball: their boxes are re-fitted together, once
  // per body (see RefitEdgeBodies). Bodies resting on the segments are woken, as a rebuilt shape
  // would wake them.
  if (refitColliders_.size() >= 65536) RefitEdgeBodies();
  refitColliders_.push_back(c.instanceId());
  b2Body* body = c.body_;
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
    if (e->contact->IsTouching() &&
        (ColliderOf(e->contact->GetFixtureA()) == &c || ColliderOf(e->contact->GetFixtureB()) == &c))
      e->other->SetAwake(true);
  return true;
}

void PhysicsWorldImpl::RefitEdgeBodies() {
  if (refitColliders_.empty()) return;
  refitScratch_.clear();
  // By id: a collider may have gone, or moved to another body, since it was rewritten.
  for (ObjectId id : refitColliders_)
    if (Collider2D* c = ResolveCollider(id); c && c->world_ == this && c->body_)
      refitScratch_.push_back(c->body_);
  refitColliders_.clear();
  std::sort(refitScratch_.begin(), refitScratch_.end());
  refitScratch_.erase(std::unique(refitScratch_.begin(), refitScratch_.end()), refitScratch_.end());
  // Placing a body where it is re-fits the broad-phase boxes of all its fixtures.
  for (b2Body* body : refitScratch_) body->SetTransform(body->GetPosition(), body->GetAngle());
}

// ---- shapes held outside Box2D ----------------------------------------------------------------------

bool PhysicsWorldImpl::ShouldHold(const Collider2D& c) const {
  if (!c.isTrigger_ || !settings_.triggersUseLayerMatrix || !dynamic_cast<const EdgeCollider2D*>(&c))
    return false;
  // The project is looked up here: a collider may be attached before the first step sets project_.
  const Project* project = Engine::HasCurrent() ? &Engine::Current().project() : project_;
  if (!project) return false;
  const uint32_t inUse = layersInUse_ | 1u << (c.layer_ & 31);
  return (project->LayersCollidingWith(c.layer_) & inUse) == 0;
}

b2Body* PhysicsWorldImpl::Holder() {
  if (!holder_) {
    // Disabled: Box2D makes no proxies for its fixtures and never visits it in a step.
    b2BodyDef def;
    def.enabled = false;
    holder_ = world_.CreateBody(&def);
  }
  return holder_;
}

b2Transform PhysicsWorldImpl::HoldPose(const Collider2D& c) const {
  if (c.rigidbody_ && c.rigidbody_->body_) return c.rigidbody_->body_->GetTransform();
  // Without a body the shapes would sit on a static body at the object's own pose.
  Pose2D pose = BodyPoseOf(*c.transform());
  return b2Transform(pose.p, b2Rot(pose.angle));
}

void PhysicsWorldImpl::PlaceHeldProxies(Collider2D& c, bool created) {
  b2Transform identity;
  identity.SetIdentity();
  for (size_t i = 0; i < c.fixtures_.size(); ++i) {
    b2Fixture* f = c.fixtures_[i];
    b2AABB box;
    f->GetShape()->ComputeAABB(&box, identity, 0);
    if (created)
      c.heldProxies_.push_back(heldTree_.CreateProxy(box, f));
    else
      heldTree_.MoveProxy(c.heldProxies_[i], box, b2Vec2_zero);
  }
}

bool PhysicsWorldImpl::MapHeldEdges(EdgeCollider2D& c, const ShapeFrame& frame, const b2Transform& hold) {
  static thread_local std::vector<std::array<b2Vec2, 2>> segments;
  if (ShapeContext::MapEdges(frame, c.points_, c.offset(), segments) || segments.size() != c.fixtures_.size())
    return false;
  WriteHeldEdges(c, segments, hold);
  return true;
}

void PhysicsWorldImpl::WriteHeldEdges(Collider2D& c, const std::vector<std::array<b2Vec2, 2>>& segments,
                                      const b2Transform& hold) {
  c.heldPose_ = {hold.p.x, hold.p.y, hold.q.s, hold.q.c};
  for (size_t i = 0; i < segments.size(); ++i) {
    auto* edge = static_cast<b2EdgeShape*>(c.fixtures_[i]->GetShape());
    edge->m_vertex1 = b2Mul(hold, segments[i][0]);
    edge->m_vertex2 = b2Mul(hold, segments[i][1]);
  }
  // Nothing rests on a trigger: only the boxes in the tree follow.
  PlaceHeldProxies(c, false);
}

void PhysicsWorldImpl::FollowHeld() {
  heldStale_ = false;
  // Backwards: a collider released by a rebuild leaves its place to one already looked at.
  for (size_t i = held_.size(); i-- > 0;) {
    Collider2D* c = held_[i];
    const b2Transform xf = HoldPose(*c);
    if (!c->heldDirty_ && xf.p.x == c->heldPose_[0] && xf.p.y == c->heldPose_[1] &&
        xf.q.s == c->heldPose_[2] && xf.q.c == c->heldPose_[3])
      continue;
    c->heldDirty_ = false;
    // The shapes keep their place on the body (a change of it comes as a pose write): only the body's
    // pose is applied again, without walking the hierarchy.
    if (!MapHeldEdges(static_cast<EdgeCollider2D&>(*c), FrameFromPlacement(c->placement_), xf)) Rebuild(*c);
  }
}

void PhysicsWorldImpl::FollowingChanged(Collider2D& c) {
  if (c.world_ != this) return;
  if (c.following_ && c.body_ && c.followIndex_ == kNotListed) ListFollower(c);
  if (!c.following_) UnlistFollower(c);
}

void PhysicsWorldImpl::ListFollower(Collider2D& c) {
  if (c.followIndex_ == kNotListed)
    AddTo(c.held_ ? heldFollowers_ : boxFollowers_, &c, &Collider2D::followIndex_);
}

void PhysicsWorldImpl::UnlistFollower(Collider2D& c) {
  // Holding changes only through Unbind and Bind, so the list is the one the collider went into.
  if (c.followIndex_ != kNotListed)
    RemoveFrom(c.held_ ? heldFollowers_ : boxFollowers_, &c, &Collider2D::followIndex_);
}

void PhysicsWorldImpl::CatchUpFollowers(std::vector<Collider2D*>& list, uint64_t& caughtUpAt) {
  const uint64_t now = Transform::PoseClock();
  if (list.empty() || caughtUpAt == now) return;
  caughtUpAt = now;
  // Backwards: an edge whose new points need new shapes is rebuilt, which lists it again at the end.
  for (size_t i = list.size(); i-- > 0;)
    if (i < list.size()) static_cast<EdgeCollider2D*>(list[i])->CatchUpEnd();
}

bool PhysicsWorldImpl::HeldOnLayerIn(LayerMask mask) const {
  for (const Collider2D* c : held_)
    if (mask.Contains(c->gameObject()->layer)) return true;
  return false;
}

void PhysicsWorldImpl::ReviewHolding() {
  const bool matrix = settings_.triggersUseLayerMatrix;
  const Project* project = Engine::HasCurrent() ? &Engine::Current().project() : project_;
  std::array<uint32_t, 32> rows{};
  if (project) rows = project->collisionRows();
  if (!reviewHolding_ && holdLayers_ == layersInUse_ && holdMatrix_ == matrix && holdRows_ == rows) return;
  reviewHolding_ = false;
  holdLayers_ = layersInUse_;
  holdMatrix_ = matrix;
  holdRows_ = rows;
  for (size_t i = 0; i < triggers_.size(); ++i) {
    Collider2D* c = triggers_[i];
    if (c->body_ && ShouldHold(*c) != c->held_) Rebuild(*c);
  }
}

// ---- joints --------------------------------------------------------------------------------------------

b2Body* PhysicsWorldImpl::Ground() {
  if (!ground_) {
    b2BodyDef def;
    ground_ = world_.CreateBody(&def);
  }
  return ground_;
}

void PhysicsWorldImpl::ListJoint(DistanceJoint2D& j) {
  if (j.world_) return;
  j.world_ = this;
  AddTo(joints_, &j, &DistanceJoint2D::listIndex_);
}

void PhysicsWorldImpl::SetPending(DistanceJoint2D& j, bool pending) {
  if (j.pending_ == pending) return;
  j.pending_ = pending;
  if (pending)
    pendingJoints_.push_back(&j);
  else
    std::erase(pendingJoints_, &j);
}

void PhysicsWorldImpl::RequestJoint(DistanceJoint2D& j) {
  if (j.world_ && j.world_ != this) return;
  ListJoint(j);
  if (!j.joint_) SetPending(j, true);
}

bool PhysicsWorldImpl::MakeJoint(DistanceJoint2D& j) {
  if (Refuse("creating a joint")) return false;
  ListJoint(j);
  if (j.joint_) return true;
  auto giveUp = [&](const std::string& why) {
    Log::Error("DistanceJoint2D on '" + j.name() + "': " + why);
    SetPending(j, false);
    return true;
  };
  Rigidbody2D* own = j.gameObject()->GetComponent<Rigidbody2D>();
  if (!own) return giveUp("the object has no Rigidbody2D");
  Rigidbody2D* other = j.connectedBody_.Get();
  if (other == own) return giveUp("a body cannot be joined to itself");
  // A connected body that has been destroyed leaves no joint; one never given joins the world.
  if (!other && !j.connectedBody_.id().IsNull()) {
    SetPending(j, false);
    return true;
  }
  b2Body* a = EnsureBody(*own);
  b2Body* b = other ? EnsureBody(*other) : Ground();
  if (!a || !b) {
    SetPending(j, true);
    return false;
  }
  b2DistanceJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  j.anchor_ = Bounded(j, "anchor", j.anchor_, limits::kShapeCoordinate);
  j.connectedAnchor_ = Bounded(j, "connectedAnchor", j.connectedAnchor_, limits::kWorld);
  def.localAnchorA = ToB2(j.anchor_);
  def.localAnchorB = ToB2(j.connectedAnchor_);
  if (j.autoConfigureDistance_ && !j.lengthKept_)
    j.distance_ = b2Distance(a->GetWorldPoint(def.localAnchorA), b->GetWorldPoint(def.localAnchorB));
  // A length below the slop is raised silently (two balls made at one point); only nonsense is told.
  if (j.distance_ >= 0 && j.distance_ < b2_linearSlop) j.distance_ = b2_linearSlop;
  j.distance_ = Bounded(j, "distance", j.distance_, b2_linearSlop, 2 * limits::kWorld, 1);
  j.lengthKept_ = true;
  // Box2D 2.4.1: zero stiffness is no spring, and equal limits make the rod.
  def.length = j.distance_;
  def.maxLength = j.distance_;
  def.minLength = j.maxDistanceOnly_ ? 0 : j.distance_;
  def.stiffness = 0;
  def.damping = 0;
  def.collideConnected = j.enableCollision_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
  j.joint_ = world_.CreateJoint(&def);
  SetPending(j, false);
  return true;
}

void PhysicsWorldImpl::RemoveJoint(DistanceJoint2D& j) {
  if (j.world_ != this || Refuse("removing a joint")) return;
  if (b2Joint* joint = j.joint_) {
    b2Body* a = joint->GetBodyA();
    bool kept = !joint->GetCollideConnected();
    world_.DestroyJoint(joint);
    // Box2D only re-filters contacts that exist; bodies that overlap at rest would never meet again
    // unless their shapes are looked at anew.
    if (kept)
      for (b2Fixture* f = a->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
  }
  j.joint_ = nullptr;
  SetPending(j, false);
  RemoveFrom(joints_, &j, &DistanceJoint2D::listIndex_);
  j.world_ = nullptr;
}

void PhysicsWorldImpl::MakePendingJoints() {
  if (pendingJoints_.empty()) return;
  std::vector<DistanceJoint2D*> due = pendingJoints_;
  for (DistanceJoint2D* j : due)
    if (j->pending_) MakeJoint(*j);
}

void PhysicsWorldImpl::SayGoodbye(b2Joint* joint) {
  if (auto* j = reinterpret_cast<DistanceJoint2D*>(joint->GetUserData().pointer)) j->joint_ = nullptr;
}

void PhysicsWorldImpl::SayGoodbye(b2Fixture* fixture) {
  // Colliders are unbound before their body goes, so this only happens to fixtures we lost track of.
  if (Collider2D* c = ColliderOf(fixture)) std::erase(c->fixtures_, fixture);
  pairGridDirty_ = true;
}

// ---- the step ------------------------------------------------------------------------------------------

void PhysicsWorldImpl::Step(float dt) {
  if (stepping_ || dt <= 0) return;
  EnsureAdopted();
  project_ = Engine::HasCurrent() ? &Engine::Current().project() : nullptr;
  MakePendingJoints();
  RefilterChangedLayers();
  ReviewHolding();
  CatchUpFollowers(boxFollowers_, boxFollowersAt_);
  RefitEdgeBodies();
  stepping_ = true;
  BeginMoves(dt);
  int n = settings_.subSteps;  // at least 1 (SetSettings)
  float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) world_.Step(h, settings_.velocityIterations, settings_.positionIterations);
  world_.ClearForces();
  EndMoves();
  WriteBack();
  TriggerPass();
  stepping_ = false;
  // Held shapes follow their bodies when a query next looks at them.
  heldStale_ = true;
  // A pair that touched, parted and touched again between sub-steps began once in this step: only
  // its first record goes on. Records of earlier steps still waiting for delivery are not compared.
  const auto first = static_cast<ptrdiff_t>(readyCollisions_.size());
  for (const CollisionRecord& r : stepCollisions_) {
    auto samePair = [&](const CollisionRecord& q) {
      return (q.orderA == r.orderA && q.orderB == r.orderB) || (q.orderA == r.orderB && q.orderB == r.orderA);
    };
    if (std::none_of(readyCollisions_.begin() + first, readyCollisions_.end(), samePair))
      readyCollisions_.push_back(r);
  }
  stepCollisions_.clear();
}

void PhysicsWorldImpl::RefilterChangedLayers() {
  // GameObject::layer is a plain field: a changed layer is noticed here, before Box2D pairs shapes.
  // The same walk gathers the layers in use for this step's trigger pass.
  layersInUse_ = 0;
  for (ColliderSlot& slot : colliders_) {
    int layer = slot.object->layer;
    layersInUse_ |= 1u << (layer & 31);
    if (layer == slot.layer) continue;
    slot.layer = layer;
    Collider2D* c = slot.collider;
    c->layer_ = layer;
    pairGridDirty_ = true;
    reviewHolding_ = true;  // decided below once every layer in use is known
    // A collider on a new layer is a new collider: new fixtures (Box2D would keep a contact the new
    // layer still allows, and never begin it again) and no trigger pairs, so what it overlaps now
    // begins at this step.
    ForgetOverlaps(*c);
    Rebuild(*c);
  }
}

void PhysicsWorldImpl::BeginMoves(float dt) {
  moves_.clear();
  float invDt = 1.0f / dt;
  for (Rigidbody2D* rb : movers_) {
    rb->moveQueued_ = false;
    b2Body* b = rb->body_;
    if (!b || !b->IsEnabled()) continue;
    b2Vec2 target = ToB2(rb->moveTarget_);
    if (b->GetType() == b2_staticBody) {
      b->SetTransform(target, b->GetAngle());
      continue;
    }
    moves_.push_back({b, b->GetLinearVelocity(), b->GetGravityScale(), b->GetLinearDamping()});
    // Gravity and drag would pull a dynamic body off its path; they are off for this step.
    if (b->GetType() == b2_dynamicBody) {
      b->SetGravityScale(0);
      b->SetLinearDamping(0);
    }
    b->SetLinearVelocity(invDt * (target - b->GetPosition()));
    b->SetAwake(true);
  }
  movers_.clear();
}

void PhysicsWorldImpl::EndMoves() {
  for (const Move& m : moves_) {
    m.body->SetLinearVelocity(m.velocity);
    m.body->SetGravityScale(m.gravityScale);
    m.body->SetLinearDamping(m.damping);
  }
  moves_.clear();
}

void PhysicsWorldImpl::WriteBack() {
  if (!bodiesOrdered_) {
    std::stable_sort(bodies_.begin(), bodies_.end(),
                     [](const BodySlot& a, const BodySlot& b) { return a.depth < b.depth; });
    for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i].rb->listIndex_ = i;
    bodiesOrdered_ = true;
  }
  for (BodySlot& slot : bodies_) {
    const b2Body* b = slot.body;
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    const b2Transform& xf = b->GetTransform();
    if (xf.p.x == slot.lastP.x && xf.p.y == slot.lastP.y && xf.q.s == slot.lastQ.s && xf.q.c == slot.lastQ.c)
      continue;
    slot.lastP = xf.p;
    slot.lastQ = xf.q;
    Transform* t = slot.rb->transform();
    Quaternion worldRotation = ZRotation(xf.q);
    GameObject* parent = slot.rb->gameObject()->parent();
    if (!parent) {
      t->SetLocalPoseSilently({xf.p.x, xf.p.y, t->localPosition().z}, worldRotation);
    } else {
      const Transform* pt = parent->transform();
      Vector3 local = pt->InverseTransformPoint({xf.p.x, xf.p.y, t->position().z});
      t->SetLocalPoseSilently(local, (pt->rotation().Inverse() * worldRotation).Normalized());
    }
  }
}

bool PhysicsWorldImpl::RefreshPairGrid(bool matrix) {
  if (matrix && !pairGridDirty_ && pairMatrix_ &&
      !std::equal(pairMasks_.begin(), pairMasks_.end(), project_->collisionRows().begin()))
    pairGridDirty_ = true;
  if (matrix != pairMatrix_) pairGridDirty_ = true;
  if (pairGridDirty_) {
    // The old members' fixtures may be gone already (a body takes its fixtures with it): they are
    // not looked at again.
    pairMembers_.clear();
    pairScratch_.clear();
    uint32_t triggerLayers = 0;
    for (const Collider2D* t : triggers_) triggerLayers |= 1u << (t->layer_ & 31);
    if (matrix) std::copy_n(project_->collisionRows().begin(), pairMasks_.size(), pairMasks_.begin());
    for (const ColliderSlot& slot : colliders_) {
      const Collider2D* c = slot.collider;
      if (!c->body_ || !c->body_->IsEnabled() || c->held_) continue;
      if (matrix && !(pairMasks_[c->layer_ & 31] & triggerLayers)) continue;
      for (b2Fixture* f : c->fixtures_) {
        pairMembers_.push_back(f);
        pairScratch_.push_back(f->GetAABB(0));
      }
    }
    pairGrid_.Build(pairScratch_);
    pairMatrix_ = matrix;
    pairGridDirty_ = false;
    return true;
  }
  // Box2D keeps each fixture's box (swept over the last sub-step) up to date; resting shapes keep theirs.
  for (uint32_t i = 0; i < pairMembers_.size(); ++i) {
    const b2AABB& box = pairMembers_[i]->GetAABB(0);
    const b2AABB& was = pairGrid_.box(i);
    if (box.lowerBound == was.lowerBound && box.upperBound == was.upperBound) continue;
    pairGrid_.Move(i, box);
  }
  return false;
}

void PhysicsWorldImpl::TriggerPass() {
  overlaps_.clear();
  bool matrix = settings_.triggersUseLayerMatrix && project_;
  const bool rebuilt = RefreshPairGrid(matrix);
  // Every change of a trigger's fixtures also changes the shapes the grid holds, so a rebuilt grid
  // stands for it too.
  if (rebuilt || layersInUse_ != triggerLayersInUse_) {
    // A trigger whose layer the table pairs with no layer in use can never report; a level's
    // connection lines are most of its triggers, and they are left out of the list.
    triggerFixtures_.clear();
    size_t all = 0;
    for (const Collider2D* c : triggers_) {
      all += c->fixtures_.size();
      if (c->held_ || (matrix && !(project_->LayersCollidingWith(c->layer_) & layersInUse_))) continue;
      triggerFixtures_.insert(triggerFixtures_.end(), c->fixtures_.begin(), c->fixtures_.end());
    }
    triggerLayersInUse_ = layersInUse_;
    // Room for a few pairs per trigger up front: walkers crossing a structure reach new highs of
    // overlaps now and then, and each would otherwise grow the lists in the middle of play.
    overlaps_.reserve(4 * all);
    previousOverlaps_.reserve(4 * all);
  }
  for (b2Fixture* f : triggerFixtures_) {
    b2Body* body = f->GetBody();
    if (!body->IsEnabled()) continue;
    const Collider2D* c = ColliderOf(f);
    const b2Transform& xf = body->GetTransform();
    // Every shape made here has a single child (a chain of points is made as separate edges).
    const int child = 0;
    const b2AABB& box = f->GetAABB(child);
    // Everything the test needs is in the proxy and the fixture; the other collider is not read.
    struct Query {
      const std::vector<b2Fixture*>& members;
      const Collider2D* self;
      const b2Fixture* fixture;
      b2Body* body;
      int child;
      const b2Transform& xf;
      bool matrix;
      const Project* project;
      std::vector<OverlapPair>& out;
      void operator()(uint32_t member) {
        const b2Fixture* g = members[member];
        const b2Body* other = g->GetBody();
        if (other == body) return;                 // shapes of one body never report each other
        if (g->IsSensor() && g < fixture) return;  // two triggers: one of them reports
        if (matrix &&
            !project->LayersCollide(fixture->GetFilterData().categoryBits, g->GetFilterData().categoryBits))
          return;
        if (!b2TestOverlap(fixture->GetShape(), child, g->GetShape(), child, xf, other->GetTransform()))
          return;
        const Collider2D* o = ColliderOf(g);
        out.push_back(self < o ? OverlapPair{self, o} : OverlapPair{o, self});
      }
    } query{pairMembers_, c, f, body, child, xf, matrix, project_, overlaps_};
    pairGrid_.Query(box, query);
  }
  std::sort(overlaps_.begin(), overlaps_.end());
  overlaps_.erase(std::unique(overlaps_.begin(), overlaps_.end()), overlaps_.end());
  begun_.clear();
  std::set_difference(overlaps_.begin(), overlaps_.end(), previousOverlaps_.begin(), previousOverlaps_.end(),
                      std::back_inserter(begun_));
  previousOverlaps_.swap(overlaps_);
  if (begun_.empty()) return;
  size_t first = readyTriggers_.size();
  for (const OverlapPair& p : begun_) {
    bool aFirst = p.a->order_ < p.b->order_;
    const Collider2D* x = aFirst ? p.a : p.b;
    const Collider2D* y = aFirst ? p.b : p.a;
    readyTriggers_.push_back({x->order_, y->order_, x->instanceId(), y->instanceId()});
  }
  // Delivered by creation order, not by where the colliders happen to live in memory.
  std::sort(readyTriggers_.begin() + static_cast<ptrdiff_t>(first), readyTriggers_.end(),
            [](const TriggerEnter& l, const TriggerEnter& r) {
              return l.orderA != r.orderA ? l.orderA < r.orderA : l.orderB < r.orderB;
            });
}

void PhysicsWorldImpl::BeginContact(b2Contact* contact) {
  // Inside Box2D's step: only record. Triggers make no Box2D contacts (see ShouldCollide).
  const b2Fixture* fa = contact->GetFixtureA();
  const b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b) return;
  CollisionRecord r;
  r.a = a->instanceId();
  r.b = b->instanceId();
  r.orderA = a->order_;
  r.orderB = b->order_;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  r.pointCount = contact->GetManifold()->pointCount;
  for (int i = 0; i < r.pointCount && i < 2; ++i) r.points[i] = wm.points[i];
  r.normal = wm.normal;
  r.velocityA = fa->GetBody()->GetLinearVelocity();
  r.velocityB = fb->GetBody()->GetLinearVelocity();
  stepCollisions_.push_back(r);
}

bool PhysicsWorldImpl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  // Box2D's own 16-bit filter cannot hold 32 layers; the project's table decides instead.
  if (fa->IsSensor() || fb->IsSensor()) return false;
  if (!project_) return true;
  return project_->LayersCollide(fa->GetFilterData().categoryBits, fb->GetFilterData().categoryBits);
}

// ---- events ----------------------------------------------------------------------------------------------

namespace {

template <class Call>
void SendToObject(GameObject* o, const char* hook, Call&& call) {
  // By index: a handler may add components. Only enabled components of active objects hear it.
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    try {
      call(c);
    } catch (const std::exception& e) {
      Log::Error(c->TypeName() + "." + hook + " on '" + c->name() + "' failed: " + e.what());
    }
  }
}

}  // namespace

void PhysicsWorldImpl::DeliverEvents() {
  std::vector<CollisionRecord> collisions;
  collisions.swap(readyCollisions_);
  std::vector<TriggerEnter> triggers;
  triggers.swap(readyTriggers_);
  auto make = [](Collider2D& self, Collider2D& other, const CollisionRecord& r, bool selfIsA) {
    Collision2D c;
    c.collider = &other;
    c.otherCollider = &self;
    c.gameObject = other.gameObject();
    c.transform = other.transform();
    c.rigidbody = other.attachedRigidbody();
    c.otherRigidbody = self.attachedRigidbody();
    b2Vec2 mine = selfIsA ? r.velocityA : r.velocityB;
    b2Vec2 theirs = selfIsA ? r.velocityB : r.velocityA;
    c.relativeVelocity = FromB2(theirs - mine);
    c.contactCount = r.pointCount;
    Vector2 normal = FromB2(selfIsA ? -r.normal : r.normal);
    for (int i = 0; i < r.pointCount && i < 2; ++i) c.contacts[i] = {FromB2(r.points[i]), normal};
    return c;
  };
  // Parties are looked up by id: one may have gone since the step. Nothing is freed while events are
  // delivered (Destroy waits for the end of the frame), so one look-up per record is enough.
  for (const CollisionRecord& r : collisions) {
    Collider2D* a = ResolveCollider(r.a);
    Collider2D* b = ResolveCollider(r.b);
    if (!a || !b) continue;
    Collision2D forA = make(*a, *b, r, true);
    SendToObject(a->gameObject(), "OnCollisionEnter2D", [&](Component* c) { c->OnCollisionEnter2D(forA); });
    Collision2D forB = make(*b, *a, r, false);
    SendToObject(b->gameObject(), "OnCollisionEnter2D", [&](Component* c) { c->OnCollisionEnter2D(forB); });
  }
  for (const TriggerEnter& e : triggers) {
    Collider2D* a = ResolveCollider(e.a);
    Collider2D* b = ResolveCollider(e.b);
    if (!a || !b) continue;
    SendToObject(a->gameObject(), "OnTriggerEnter2D", [&](Component* c) { c->OnTriggerEnter2D(b); });
    SendToObject(b->gameObject(), "OnTriggerEnter2D", [&](Component* c) { c->OnTriggerEnter2D(a); });
  }
  // The emptied buffers go back, so the next steps fill them without allocating.
  collisions.clear();
  if (readyCollisions_.empty()) readyCollisions_.swap(collisions);
  triggers.clear();
  if (readyTriggers_.empty()) readyTriggers_.swap(triggers);
}

// ---- queries ----------------------------------------------------------------------------------------

void PhysicsWorldImpl::Overlap(const b2Shape& shape, LayerMask mask, std::vector<Collider2D*>& out) {
  out.clear();
  EnsureAdopted();
  CatchUpFollowers(boxFollowers_, boxFollowersAt_);
  RefitEdgeBodies();
  b2Transform identity;
  identity.SetIdentity();
  b2AABB box;
  shape.ComputeAABB(&box, identity, 0);
  const b2BroadPhase& bp = world_.GetContactManager().m_broadPhase;
  struct Query {
    const b2BroadPhase& bp;
    const b2Shape& shape;
    const b2Transform& identity;
    const b2AABB& box;
    LayerMask mask;
    std::vector<Collider2D*>& out;
    bool QueryCallback(int32 proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(bp.GetUserData(proxyId));
      b2Fixture* g = proxy->fixture;
      Collider2D* o = ColliderOf(g);
      if (!o || !mask.Contains(o->gameObject()->layer)) return true;
      if (!b2TestOverlap(box, proxy->aabb)) return true;
      if (!b2TestOverlap(&shape, 0, g->GetShape(), proxy->childIndex, identity, g->GetBody()->GetTransform()))
        return true;
      out.push_back(o);
      return true;
    }
  } query{bp, shape, identity, box, mask, out};
  bp.Query(&query, box);
  // Walkers search for balls many times a frame: a query that cannot find a held shape (by the
  // layers their objects are on now) leaves them where they are.
  if (!HeldOnLayerIn(mask)) return Sort(out);
  CatchUpFollowers(heldFollowers_, heldFollowersAt_);
  if (heldStale_) FollowHeld();
  struct HeldQuery {
    const b2DynamicTree& tree;
    const b2Shape& shape;
    const b2Transform& identity;
    LayerMask mask;
    std::vector<Collider2D*>& out;
    bool QueryCallback(int32 proxyId) {
      auto* g = static_cast<b2Fixture*>(tree.GetUserData(proxyId));
      Collider2D* o = ColliderOf(g);
      if (!o || !mask.Contains(o->gameObject()->layer)) return true;
      // A disabled body takes its shapes out of the world, held ones included.
      if (o->rigidbody_ && !(o->rigidbody_->body_ && o->rigidbody_->body_->IsEnabled())) return true;
      if (b2TestOverlap(&shape, 0, g->GetShape(), 0, identity, identity)) out.push_back(o);
      return true;
    }
  } held{heldTree_, shape, identity, mask, out};
  heldTree_.Query(&held, box);
  Sort(out);
}

void PhysicsWorldImpl::Sort(std::vector<Collider2D*>& out) {
  std::sort(out.begin(), out.end(),
            [](const Collider2D* a, const Collider2D* b) { return a->order_ < b->order_; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace engine
