/*
 * Turns colliders into Box2D fixtures and passes later changes on to the physics world. Each
 * BuildShapes hands local points to a ShapeContext, which maps them through a ShapeFrame into the
 * body's frame, checks them against the limits, splits outlines into convex pieces and creates the
 * fixtures. The setters store their value first and then notify the world, if the collider is
 * attached to one. An edge collider can also follow a transform, recomputing its first two points
 * from it.
 */
#include "platform/physics/collider_2d.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/game_object.h"
#include "platform/internal/physics/world_impl.h"
#include "platform/transform.h"

namespace engine {
namespace {

// Box2D welds points closer than half a linear slop and asserts on slivers; we stay well clear.
constexpr float kMinEdge = b2_linearSlop;
constexpr float kMinArea = 1e-5f;

// Positive when b points to the left of a, negative to the right, 0 when they are parallel.
float Cross(b2Vec2 a, b2Vec2 b) {
  return a.x * b.y - a.y * b.x;
}

// Shoelace sum, with the modulo closing the outline: positive for counter-clockwise corners,
// negative for clockwise. A counter-clockwise unit square gives 1, an empty span 0.
float SignedArea(std::span<const b2Vec2> p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return 0.5f * a;
}

// A corner in a straight line counts as not convex, which sends the outline to the ear clipping in
// AddPolygon, where such corners are dropped.
bool IsConvex(std::span<const b2Vec2> p) {
  // Counter-clockwise input: every corner turns left.
  for (size_t i = 0; i < p.size(); ++i) {
    b2Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    if (Cross(b - a, c - b) <= 0) return false;
  }
  return true;
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside.
bool InTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
  return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

// A point of a shape in its body's frame that Box2D can work with.
bool InFrame(b2Vec2 p) {
  return Finite(p) && std::fabs(p.x) <= limits::kShapeCoordinate &&
         std::fabs(p.y) <= limits::kShapeCoordinate;
}

std::string PointText(b2Vec2 p) {
  return "(" + NumberText(p.x) + ", " + NumberText(p.y) + ")";
}

// Starts at 1 and rises by one per collider constructed, so a lower number means constructed
// earlier.
uint64_t NextOrder() {
  static uint64_t counter = 0;
  return ++counter;
}

}  // namespace

// ---- frames and shapes -------------------------------------------------------------------------------

ShapeFrame ShapeFrame::Of(const Transform& collider, const Transform& bodyOwner) {
  // The usual case: a root object that is its own body, turned only about z. Its body frame is its own
  // frame, so only its scale is left (no trigonometry: lines are rewritten by the thousand per frame).
  Quaternion q = collider.localRotation();
  if (&collider == &bodyOwner && !collider.parent() && q.x == 0 && q.y == 0) {
    Vector3 s = collider.localScale();
    ShapeFrame f;
    // The scale keeps its sign, so a mirrored object gets a mirrored axis.
    f.ex.Set(s.x, 0);
    f.ey.Set(0, s.y);
    return f;
  }
  // Only the owner's position and angle are taken out, since a body has no scale; the scale stays
  // in the axes. With the owner at (5, 0) turned by 90 degrees, a collider origin at world (5, 2)
  // becomes (0, 2) and then (2, 0).
  Pose2D owner = PoseOf(bodyOwner);
  b2Rot r(owner.angle);
  auto toBody = [&](Vector3 w) { return b2MulT(r, b2Vec2(w.x, w.y) - owner.p); };
  ShapeFrame f;
  f.origin = toBody(collider.TransformPoint({0, 0, 0}));
  f.ex = toBody(collider.TransformPoint({1, 0, 0})) - f.origin;
  f.ey = toBody(collider.TransformPoint({0, 1, 0})) - f.origin;
  return f;
}

// Allows 1e-6 per component for rounding. A NaN anywhere makes the frames differ.
bool ShapeFrame::Near(const ShapeFrame& o) const {
  auto near = [](b2Vec2 a, b2Vec2 b) {
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
  };
  return near(origin, o.origin) && near(ex, o.ex) && near(ey, o.ey);
}

// The collider's body must be set before this runs. CreateFixture copies the shape, so callers can
// pass one from their stack.
void ShapeContext::Create(const b2Shape& shape, float density) {
  Collider2D& c = collider_;
  b2FixtureDef def;
  def.shape = &shape;
  // Triggers carry no mass: the centre of a body comes from its solid shapes.
  def.density = c.isTrigger_ ? 0 : density;
  def.friction = c.friction_;
  def.restitution = c.bounciness_;
  def.isSensor = c.isTrigger_;
  // Our contact filter replaces Box2D's groups and masks, so the category holds the layer instead:
  // the overlap pass reads it from the fixture at hand rather than from the collider.
  def.filter.categoryBits = static_cast<uint16>(c.layer_);
  // The way back from a fixture to its collider. It is a raw address, valid only as long as the
  // collider lives.
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  c.fixtures_.push_back(c.body_->CreateFixture(&def));
}

// Box2D has only round circles, so under uneven scale the longer axis counts: radius 0.5 with axes
// of length 2 and 3 gives 1.5. The sign of the radius is ignored.
void ShapeContext::AddCircle(Vector2 centre, float radius) {
  b2CircleShape circle;
  circle.m_p = frame_.Map(centre);
  float scale = std::max(frame_.ex.Length(), frame_.ey.Length());
  float r = std::fabs(radius) * scale;
  // Written so that NaN fails too.
  if (!InFrame(circle.m_p) || !(r <= limits::kMaxRadius)) {
    ReportRefused(collider_, "a circle of radius " + NumberText(r) + " at " + PointText(circle.m_p) +
                                 " (scale and offset applied) is out of range (radius up to " +
                                 NumberText(limits::kMaxRadius) + ", within ±" +
                                 NumberText(limits::kShapeCoordinate) + " of its body): no shape made");
    return;
  }
  // Unlike a radius that is too large, one that is too small still makes a shape, at the minimum.
  if (r < limits::kMinRadius) {
    ReportRefused(collider_, "a circle of radius " + NumberText(r) + " (scale applied) is below " +
                                 NumberText(limits::kMinRadius) + ", " + NumberText(limits::kMinRadius) +
                                 " used");
    r = limits::kMinRadius;
  }
  circle.m_radius = r;
  Create(circle, 1);
}

// Takes points already in the body's frame. Box2D asserts on corner counts outside its range, so
// those and slivers are skipped here, without a report.
void ShapeContext::AddConvex(std::span<const b2Vec2> p) {
  if (p.size() < 3 || p.size() > b2_maxPolygonVertices || std::fabs(SignedArea(p)) < kMinArea) return;
  b2PolygonShape poly;
  poly.Set(p.data(), static_cast<int32>(p.size()));
  Create(poly, 1);
}

// A single point out of range refuses the whole outline. Otherwise near-duplicate corners are
// dropped, the winding is made counter-clockwise, and the outline becomes one polygon, a fan or
// ear-clipped triangles. Too few corners or too little area makes nothing.
void ShapeContext::AddPolygon(std::span<const Vector2> points, Vector2 offset) {
  std::vector<b2Vec2> p;
  p.reserve(points.size());
  for (Vector2 v : points) {
    b2Vec2 m = frame_.Map(v + offset);
    if (!InFrame(m)) {
      ReportRefused(collider_, "a point at " + PointText(m) +
                                   " (scale and offset applied) is out of range (within ±" +
                                   NumberText(limits::kShapeCoordinate) + " of its body): no shape made");
      return;
    }
    // Measured from the last corner kept, not the last one given, so a run of tiny steps adds up
    // until it counts. The loop below does the same across the closing edge, which removes a first
    // corner repeated at the end.
    if (p.empty() || (m - p.back()).Length() >= kMinEdge) p.push_back(m);
  }
  while (p.size() > 1 && (p.front() - p.back()).Length() < kMinEdge) p.pop_back();
  if (p.size() < 3) return;
  float area = SignedArea(p);
  if (std::fabs(area) < kMinArea) return;
  if (area < 0) std::reverse(p.begin(), p.end());  // a mirroring scale turns the winding round
  if (IsConvex(p)) {
    if (p.size() <= b2_maxPolygonVertices) {
      AddConvex(p);
      return;
    }
    // A fan of pieces of up to eight corners, each sharing the first corner.
    for (size_t start = 1; start + 1 < p.size(); start += b2_maxPolygonVertices - 2) {
      // The step of six starts each piece on the last corner of the one before, so neighbours
      // share an edge and leave no gap. Ten corners give 0 to 7, then 0, 7, 8, 9.
      std::vector<b2Vec2> piece{p[0]};
      for (size_t i = start; i < p.size() && piece.size() < b2_maxPolygonVertices; ++i) piece.push_back(p[i]);
      AddConvex(piece);
    }
    return;
  }
  // Ear clipping; corners in a straight line are dropped as they come up.
  std::vector<size_t> idx(p.size());
  // Holds the corners still left, as indices into p; clipping erases from here and leaves p as it
  // is.
  std::iota(idx.begin(), idx.end(), 0);
  while (idx.size() > 3) {
    // Each pass removes one corner and then starts over, because the erase shifts the neighbours.
    // A pass that removes none ends the work, so the loop cannot run forever.
    bool clipped = false;
    size_t m = idx.size();
    for (size_t k = 0; k < m; ++k) {
      b2Vec2 a = p[idx[(k + m - 1) % m]], b = p[idx[k]], c = p[idx[(k + 1) % m]];
      float turn = Cross(b - a, c - b);
      if (std::fabs(turn) <= 1e-9f) {
        idx.erase(idx.begin() + static_cast<ptrdiff_t>(k));
        clipped = true;
        break;
      }
      // A right turn is an inward corner, and cutting it off would cover ground outside the
      // outline.
      if (turn < 0) continue;
      bool blocked = false;
      // An ear may hold no other corner. In the L (0,0), (2,0), (2,1), (1,1), (1,2), (0,2), the
      // corner (0,0) is blocked at first because (1,1) lies on the line from (0,2) to (2,0); (2,0)
      // is clipped instead.
      for (size_t j = 0; j < m && !blocked; ++j) {
        if (j == k || j == (k + 1) % m || j == (k + m - 1) % m) continue;
        b2Vec2 q = p[idx[j]];
        // Where an outline touches itself, another corner can sit exactly on a, b or c; InTriangle
        // would count it as inside and block a valid ear.
        if (q == a || q == b || q == c) continue;
        blocked = InTriangle(q, a, b, c);
      }
      if (blocked) continue;
      b2Vec2 tri[3] = {a, b, c};
      AddConvex(tri);
      idx.erase(idx.begin() + static_cast<ptrdiff_t>(k));
      clipped = true;
      break;
    }
    if (!clipped) return;  // self-intersecting outline: what is left has no sensible split
  }
  if (idx.size() == 3) {
    b2Vec2 tri[3] = {p[idx[0]], p[idx[1]], p[idx[2]]};
    AddConvex(tri);
  }
}

// Replaces the contents of out with segments in the body's frame and returns whether any point was
// out of range. Such a point is left out and its neighbours are joined directly: A, bad, B gives
// the one segment A to B. If all are out of range, out stays empty and the result is true.
bool ShapeContext::MapEdges(const ShapeFrame& frame, std::span<const Vector2> points, Vector2 offset,
                            std::vector<std::array<b2Vec2, 2>>& out) {
  out.clear();
  if (points.empty()) return false;
  bool bad = false;
  size_t first = 0;
  while (first < points.size() && !InFrame(frame.Map(points[first] + offset))) {
    bad = true;
    ++first;
  }
  if (first == points.size()) return bad;
  b2Vec2 last = frame.Map(points[first] + offset);
  for (Vector2 v : points.subspan(first + 1)) {
    b2Vec2 m = frame.Map(v + offset);
    if (!InFrame(m)) {
      bad = true;
      continue;
    }
    // last stays where it is, so short steps add up to a segment instead of vanishing one by one.
    if ((m - last).Length() < kMinEdge) continue;
    out.push_back({last, m});
    last = m;
  }
  return bad;
}

void ShapeContext::AddEdges(std::span<const Vector2> points, Vector2 offset) {
  // Kept between calls to reuse its memory; MapEdges clears it first.
  static thread_local std::vector<std::array<b2Vec2, 2>> segments;
  if (MapEdges(frame_, points, offset, segments))
    ReportRefused(collider_, "points out of range (within ±" + NumberText(limits::kShapeCoordinate) +
                                 " of its body, scale and offset applied) are left out of the line");
  for (const auto& s : segments) {
    // Separate two-sided segments: Box2D's chains are one-sided.
    b2EdgeShape edge;
    // hold_, where set, is a further transform on top of the frame. The range check in MapEdges
    // has already been made without it.
    if (hold_)
      edge.SetTwoSided(b2Mul(*hold_, s[0]), b2Mul(*hold_, s[1]));
    else
      edge.SetTwoSided(s[0], s[1]);
    // Lines have no area and so add no mass; circles and polygons pass a density of 1.
    Create(edge, 0);
  }
}

// ---- Collider2D ----------------------------------------------------------------------------------------

Collider2D::Collider2D() : order_(NextOrder()) {}

// The derived collider is already destroyed here, so nothing reached from this call may use its
// radius, size or points. Disabling and OnDestroy pass true instead.
Collider2D::~Collider2D() {
  if (world_) world_->Detach(*this, false);
}

// Does nothing when already attached. With no current world the collider is handed to Wait instead
// of being attached.
void Collider2D::OnEnable() {
  if (world_) return;
  if (PhysicsWorldImpl* w = PhysicsWorldImpl::Current())
    w->Attach(*this);
  else
    PhysicsWorldImpl::Wait(*this);
}

void Collider2D::OnDisable() {
  if (world_) world_->Detach(*this, true);
}

void Collider2D::OnDestroy() {
  if (world_) world_->Detach(*this, true);
}

// Without a world there is nothing to rebuild; BuildShapes reads the stored fields whenever it
// next runs.
void Collider2D::ShapeChanged() {
  if (world_) world_->Rebuild(*this);
}

void Collider2D::SetIsTrigger(bool value) {
  if (value == isTrigger_) return;
  isTrigger_ = value;
  if (world_) world_->ApplyTrigger(*this);
}

void Collider2D::SetOffset(Vector2 offset) {
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::SanitizeMaterial() {
  friction_ = Bounded(*this, "friction", friction_, 0, limits::kMaxMaterial, 0.4f);
  bounciness_ = Bounded(*this, "bounciness", bounciness_, 0, limits::kMaxMaterial, 0);
}

// Friction does not alter the geometry, so this goes through ApplyMaterial instead of a rebuild.
void Collider2D::SetFriction(float friction) {
  friction_ = friction;
  if (world_) world_->ApplyMaterial(*this);
}

void Collider2D::SetBounciness(float bounciness) {
  bounciness_ = bounciness;
  if (world_) world_->ApplyMaterial(*this);
}

// While attached this is the stored body; otherwise every call searches the hierarchy.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  return world_ ? rigidbody_ : gameObject()->GetComponentInParent<Rigidbody2D>();
}

// Takes a world position. A collider without fixtures contains nothing, and neither does an edge
// collider, since Box2D edges have no inside.
bool Collider2D::OverlapPoint(Vector2 point) const {
  for (const b2Fixture* f : fixtures_)
    if (f->TestPoint({point.x, point.y})) return true;
  return false;
}

// ---- shapes --------------------------------------------------------------------------------------------

void CircleCollider2D::Declare(Declaration<CircleCollider2D>& d) {
  DeclareCommon(d);
  d.Field("radius", &CircleCollider2D::radius_, Above(0, limits::kMaxRadius));
}

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::BuildShapes(ShapeContext& context) const {
  context.AddCircle(offset(), radius_);
}

void BoxCollider2D::Declare(Declaration<BoxCollider2D>& d) {
  DeclareCommon(d);
  d.Field("size", &BoxCollider2D::size_, Above(0, kMaxFileCoordinate));
}

void BoxCollider2D::SetSize(Vector2 size) {
  size_ = size;
  ShapeChanged();
}

// The sign of the size is ignored. Size (2, 1) with offset (1, 0) gives the corners (0, -0.5), (2,
// -0.5), (2, 0.5), (0, 0.5), counter-clockwise.
void BoxCollider2D::BuildShapes(ShapeContext& context) const {
  Vector2 h{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f};
  Vector2 o = offset();
  Vector2 corners[4] = {
      {o.x - h.x, o.y - h.y}, {o.x + h.x, o.y - h.y}, {o.x + h.x, o.y + h.y}, {o.x - h.x, o.y + h.y}};
  // The corners already include the offset, so passing it again would shift the box twice.
  context.AddPolygon(corners, {});
}

void PolygonCollider2D::Declare(Declaration<PolygonCollider2D>& d) {
  DeclareCommon(d);
  d.Field("points", &PolygonCollider2D::points_, Within(-kMaxFileCoordinate, kMaxFileCoordinate));
}

void PolygonCollider2D::SetPoints(std::span<const Vector2> points) {
  points_.assign(points.begin(), points.end());
  ShapeChanged();
}

void PolygonCollider2D::BuildShapes(ShapeContext& context) const {
  context.AddPolygon(points_, offset());
}

void EdgeCollider2D::Declare(Declaration<EdgeCollider2D>& d) {
  DeclareCommon(d);
  d.Field("points", &EdgeCollider2D::points_, Within(-kMaxFileCoordinate, kMaxFileCoordinate));
}

void EdgeCollider2D::SetPoints(std::span<const Vector2> points) {
  // Following has to end first, or the next catch-up would overwrite the first two of the new
  // points.
  EndFollowing();
  points_.assign(points.begin(), points.end());
  PointsChanged();
}

// Tries to move the existing edges first and rebuilds only when the world reports that it could
// not.
void EdgeCollider2D::PointsChanged() {
  if (PhysicsWorldImpl* w = physicsWorld(); w && !w->UpdateEdgesInPlace(*this)) ShapeChanged();
}

// The target and scale are stored before the world is told, and the closing catch-up puts the
// points right at once rather than at the next update.
void EdgeCollider2D::FollowEnd(Vector2 start, Ref<Transform> end, float unitsPerWorldUnit) {
  followStart_ = start;
  followEnd_ = end;
  followScale_ = unitsPerWorldUnit;
  SetFollowingPoints(true);
  if (PhysicsWorldImpl* w = physicsWorld()) w->FollowingChanged(*this);
  CatchUpEnd();
}

void EdgeCollider2D::StopFollowing() {
  if (!followingPoints()) return;
  // Must come before EndFollowing, which clears the target; the line then rests at the target's
  // latest position.
  CatchUpEnd();
  EndFollowing();
}

void EdgeCollider2D::EndFollowing() {
  if (!followingPoints()) return;
  SetFollowingPoints(false);
  followEnd_.Reset();
  if (PhysicsWorldImpl* w = physicsWorld()) w->FollowingChanged(*this);
}

// Returns true only if the points changed, so an end that has not moved costs no shape update. An
// offset of (2, 1) with scale 0.5 puts the tip at (1, 0.5). Once the target is destroyed its
// reference reads as null and the points stay as they were.
bool EdgeCollider2D::WorkOutEnd() {
  const Transform* end = followEnd_;
  const Transform* own = transform();
  if (!end || !own) return false;
  const Vector3 offset = own->OffsetAlongAxes(end->position());
  const Vector2 tip{offset.x * followScale_, offset.y * followScale_};
  if (points_.size() >= 2 && points_[0] == followStart_ && points_[1] == tip) return false;
  // Only grows the list: points after the second are kept and do not follow.
  if (points_.size() < 2) points_.resize(2);
  points_[0] = followStart_;
  points_[1] = tip;
  return true;
}

void EdgeCollider2D::CatchUpEnd() {
  if (WorkOutEnd()) PointsChanged();
}

void EdgeCollider2D::BuildShapes(ShapeContext& context) const {
  context.AddEdges(points_, offset());
}

}  // namespace engine
