#pragma once
#include "platform/internal/engine_only.h"

// The world's Box2D side, shared by the physics sources only: game headers never see Box2D.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/internal/physics/pair_grid.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/distance_joint_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody_2d.h"

namespace engine {

class PhysicsWorldImpl;

// Box2D asserts (and so aborts the game) on non-finite numbers, negative damping, unbounded masses
// and shapes, so every value from a file, a script or game code passes these bounds on its way in.
// A value outside is clamped (or its shape left out) with one log line naming the object.
namespace limits {
inline constexpr float kWorld = 1e6f;            // positions, either way from the origin
inline constexpr float kShapeCoordinate = 1e5f;  // a shape's points in its body's frame
inline constexpr float kMinRadius = 0.005f;      // Box2D's linear slop
inline constexpr float kMaxRadius = 1e4f;
inline constexpr float kMinMass = 1e-4f;  // a lighter mass (0 included) is raised without a word
inline constexpr float kMaxMass = 1e6f;
inline constexpr float kMaxDamping = 1e4f;
inline constexpr float kMaxGravityScale = 1e3f;
inline constexpr float kMaxGravity = 1e4f;
inline constexpr float kMaxSpeed = 1e4f;     // units, and radians, per second
inline constexpr float kMaxForce = 1e9f;     // forces, impulses and torques
inline constexpr float kMaxMaterial = 1e3f;  // friction and bounciness
}  // namespace limits

bool Finite(b2Vec2 v);
// `v` clamped into [lo, hi]; NaN gives `fallback`. A value that had to change is logged as
// "Physics: <Type> on '<name>': <what> <value> out of range [lo, hi], <result> used".
float Bounded(const Component& c, const char* what, float v, float lo, float hi, float fallback);
// Each coordinate within ±bound (NaN gives 0), logged the same way.
Vector2 Bounded(const Component& c, const char* what, Vector2 v, float bound);
void ReportRefused(const Component& c, const std::string& problem);
// Formats a number as %g does, for log lines.
std::string NumberText(double v);

struct Pose2D {
  b2Vec2 p{0, 0};
  float angle = 0;  // radians
};
Pose2D PoseOf(const Transform& t);
// PoseOf for placing a body: a position outside ±limits::kWorld (or not finite) is clamped into it
// and a non-finite angle taken as 0, with a log line naming the object.
Pose2D BodyPoseOf(const Transform& t);

// One per object that physics follows: told when the object's (or an ancestor's) pose is written.
class PoseNode final : public PoseListener {
 public:
  PoseNode(PhysicsWorldImpl& world, GameObject& object) : world(world), object(object) {}
  void OnPoseWritten() override;

  PhysicsWorldImpl& world;
  GameObject& object;
  Rigidbody2D* rigidbody = nullptr;    // this object's body
  b2Body* staticBody = nullptr;        // for this object's colliders when no Rigidbody2D is above them
  std::vector<Collider2D*> colliders;  // this object's attached colliders, wherever their body is
};

// How a collider's local space maps into its body's frame (an affine map: scale, rotation, offset of
// every transform between them). Also what decides whether a pose change needs new shapes.
struct ShapeFrame {
  b2Vec2 origin{0, 0}, ex{1, 0}, ey{0, 1};
  static ShapeFrame Of(const Transform& collider, const Transform& bodyOwner);
  b2Vec2 Map(Vector2 local) const { return origin + local.x * ex + local.y * ey; }
  bool Near(const ShapeFrame& o) const;
};

// Builds a collider's fixtures: maps its local points into its body's frame and splits what Box2D
// cannot take (concave or large polygons, degenerate pieces) into fixtures it can.
class ShapeContext {
 public:
  // `hold` places the shapes in world space for a collider held outside Box2D's broad phase.
  ShapeContext(Collider2D& collider, const ShapeFrame& frame, const b2Transform* hold = nullptr)
      : collider_(collider), frame_(frame), hold_(hold) {}

  void AddCircle(Vector2 centre, float radius);
  void AddPolygon(std::span<const Vector2> points, Vector2 offset);
  void AddEdges(std::span<const Vector2> points, Vector2 offset);

  // Segments of `points` (moved by `offset`) that Box2D accepts, in the body's frame. Points out of
  // range are left out; true when there were any.
  static bool MapEdges(const ShapeFrame& frame, std::span<const Vector2> points, Vector2 offset,
                       std::vector<std::array<b2Vec2, 2>>& out);

 private:
  void AddConvex(std::span<const b2Vec2> points);
  void Create(const b2Shape& shape, float density);

  Collider2D& collider_;
  const ShapeFrame& frame_;
  const b2Transform* hold_;
};

class PhysicsWorldImpl final : public b2ContactListener,
                               public b2ContactFilter,
                               public b2DestructionListener {
 public:
  explicit PhysicsWorldImpl(const PhysicsSettings& settings);
  ~PhysicsWorldImpl() override;

  static PhysicsWorldImpl* Current();

  const PhysicsSettings& settings() const { return settings_; }
  void SetSettings(const PhysicsSettings& s);
  void Step(float dt);
  void DeliverEvents();
  bool stepping() const { return stepping_; }
  PhysicsStats stats() const;
  b2World& world() { return world_; }

  // ---- bodies ----
  b2Body* EnsureBody(Rigidbody2D& rb);
  void DestroyBody(Rigidbody2D& rb, bool objectAlive);
  void SetBodyEnabled(Rigidbody2D& rb, bool enabled);
  void ApplyType(Rigidbody2D& rb);
  void ApplyMass(Rigidbody2D& rb);
  void QueueMove(Rigidbody2D& rb);

  // ---- colliders ----
  void Attach(Collider2D& c);
  void Detach(Collider2D& c, bool objectAlive);
  void Rebuild(Collider2D& c);
  void ApplyTrigger(Collider2D& c);
  // Drops the collider's trigger pairs: a collider whose trigger flag, layer or body type changed
  // counts as made anew, so what it overlaps is reported again as entering.
  void ForgetOverlaps(const Collider2D& c);
  void ApplyMaterial(Collider2D& c);
  // Rewrites an edge collider's segments in place when their number is unchanged; false otherwise.
  // The broad-phase boxes are re-fitted once per body before the next step or query.
  bool UpdateEdgesInPlace(EdgeCollider2D& c);
  void RefitEdgeBodies();

  // ---- joints ----
  void RequestJoint(DistanceJoint2D& j);  // made before the next step
  bool MakeJoint(DistanceJoint2D& j);     // at once; false when a body is missing (it stays pending)
  void RemoveJoint(DistanceJoint2D& j);

  // ---- queries ----
  void Overlap(const b2Shape& shape, LayerMask mask, std::vector<Collider2D*>& out);
  static void Sort(std::vector<Collider2D*>& out);  // by creation order, each once

  void PoseWritten(PoseNode& node);
  // A component that woke while no world ran waits here; the engine's world takes it in at its next
  // step or query.
  static void Wait(const Component& c);
  void EnsureAdopted();

 private:
  friend class ShapeContext;

  // b2ContactListener / b2ContactFilter / b2DestructionListener
  void BeginContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override;

  bool Refuse(const char* what) const;
  PoseNode& NodeFor(GameObject& o);
  // What a pose write asks of one of the written object's colliders.
  enum class ColliderWork { None, Rebind, Rebuild };
  ColliderWork WorkAfterPoseWrite(const Collider2D& c) const;
  void ReleaseNodeIfEmpty(GameObject& o, bool objectAlive);
  Rigidbody2D* RigidbodyFor(const Collider2D& c) const;
  void Bind(Collider2D& c);
  void BindShapes(Collider2D& c);
  void Unbind(Collider2D& c);
  void BuildFixtures(Collider2D& c);
  void DestroyFixtures(Collider2D& c);
  const Transform& BodyOwner(const Collider2D& c) const;
  void Teleport(b2Body* body, const Pose2D& pose);
  b2Body* Ground();

  // ---- shapes held outside Box2D ----
  // A trigger edge whose layer the table pairs with no layer in use makes no contact and no trigger
  // pair, yet Box2D would re-fit it with its body every sub-step and test it against every moving
  // shape near it. Its fixtures sit on a disabled holder body, in world space, with boxes in a tree of
  // our own that the queries search beside Box2D's.
  bool ShouldHold(const Collider2D& c) const;
  b2Body* Holder();
  b2Transform HoldPose(const Collider2D& c) const;
  void PlaceHeldProxies(Collider2D& c, bool created);
  // Writes an edge collider's segments (in its body's frame) placed by `hold`; false when their number
  // changed or a point is out of range (a rebuild then tells of it).
  bool MapHeldEdges(EdgeCollider2D& c, const ShapeFrame& frame, const b2Transform& hold);
  void WriteHeldEdges(Collider2D& c, const std::vector<std::array<b2Vec2, 2>>& segments,
                      const b2Transform& hold);
  // Places held shapes whose body moved or whose points were rewritten since they were last placed;
  // run before a query that could find one.
  void FollowHeld();
  // Whether some held collider's object is on a layer of `mask` (the live field, as queries read it).
  bool HeldOnLayerIn(LayerMask mask) const;
  // Holds or releases colliders when the layers in use, the table or the setting changed.
  void ReviewHolding();

  // ---- edges that follow a transform (EdgeCollider2D::FollowEnd) ----
 public:
  // Lists or unlists a collider whose following began or ended.
  void FollowingChanged(Collider2D& c);

 private:
  void ListFollower(Collider2D& c);
  void UnlistFollower(Collider2D& c);
  // Works out the points of the listed edges if any pose was written since the list was last caught
  // up: the held ones before a query that could find them, the others before a step and any query.
  void CatchUpFollowers(std::vector<Collider2D*>& list, uint64_t& caughtUpAt);

  void ListJoint(DistanceJoint2D& j);
  void SetPending(DistanceJoint2D& j, bool pending);
  void MakePendingJoints();
  void RefilterChangedLayers();
  void BeginMoves(float dt);
  void EndMoves();
  void WriteBack();
  void TriggerPass();

  PhysicsSettings settings_;
  b2World world_;
  const Project* project_ = nullptr;
  bool stepping_ = false;

  // Per body, what the pose write-back needs, kept together so resting bodies cost a glance each.
  struct BodySlot {
    b2Body* body;
    Rigidbody2D* rb;
    int depth;  // ancestors: parents write their pose back before their children
    b2Vec2 lastP;
    b2Rot lastQ;
  };
  std::vector<BodySlot> bodies_;
  bool bodiesOrdered_ = true;
  void RememberPose(Rigidbody2D& rb);
  void RemoveSlot(Rigidbody2D& rb);
  // Every attached collider, with what the per-step layer check reads, side by side.
  struct ColliderSlot {
    Collider2D* collider;
    const GameObject* object;
    int layer;
  };
  std::vector<ColliderSlot> colliders_;
  uint32_t layersInUse_ = 0;  // a bit per layer some collider is on, as of this step's layer poll
  void RemoveColliderSlot(Collider2D& c);
  std::vector<Collider2D*> triggers_;
  // The fixtures of the triggers that can report, rebuilt with the grid below or when the layers in
  // use change: the overlap pass walks only these.
  std::vector<b2Fixture*> triggerFixtures_;
  uint32_t triggerLayersInUse_ = 0;  // layersInUse_ when that list was made
  // What a trigger can meet, in a grid of its own: a level's connection lines, most of its shapes,
  // pair with no trigger, and every trigger's query would otherwise walk past their boxes. Rebuilt
  // whenever shapes, layers or enabled bodies change; boxes follow Box2D's after each step.
  PairGrid pairGrid_;
  std::vector<b2Fixture*> pairMembers_;  // member i's box is pairGrid_.box(i)
  std::vector<b2AABB> pairScratch_;
  bool pairGridDirty_ = true;
  bool pairMatrix_ = false;               // the table was used to choose the members
  std::array<uint32_t, 32> pairMasks_{};  // the table's rows as of that choice
  // True when the members were chosen anew (shapes, layers or the table changed).
  bool RefreshPairGrid(bool matrix);
  std::vector<ObjectId> refitColliders_;  // edge colliders rewritten since the last re-fit
  std::vector<b2Body*> refitScratch_;
  std::vector<DistanceJoint2D*> joints_;
  std::vector<DistanceJoint2D*> pendingJoints_;
  std::vector<Rigidbody2D*> movers_;
  std::unordered_map<const GameObject*, std::unique_ptr<PoseNode>> nodes_;
  b2Body* ground_ = nullptr;
  b2Body* holder_ = nullptr;
  b2DynamicTree heldTree_;
  std::vector<Collider2D*> held_;
  bool heldStale_ = false;
  std::vector<Collider2D*> heldFollowers_;
  std::vector<Collider2D*> boxFollowers_;
  uint64_t heldFollowersAt_ = 0;
  uint64_t boxFollowersAt_ = 0;
  bool reviewHolding_ = true;
  uint32_t holdLayers_ = 0;
  bool holdMatrix_ = false;
  std::array<uint32_t, 32> holdRows_{};

  struct Move {
    b2Body* body;
    b2Vec2 velocity;
    float gravityScale;
    float damping;
  };
  std::vector<Move> moves_;

  struct CollisionRecord {
    ObjectId a, b;
    uint64_t orderA = 0, orderB = 0;
    int pointCount = 0;
    std::array<b2Vec2, 2> points{};
    b2Vec2 normal{0, 0};  // from a to b
    b2Vec2 velocityA{0, 0}, velocityB{0, 0};
  };
  std::vector<CollisionRecord> stepCollisions_;   // begun during this step's sub-steps
  std::vector<CollisionRecord> readyCollisions_;  // waiting for DeliverEvents

  // Pairs are keyed by collider address while both are attached (a collider's pairs are dropped when
  // it detaches, so a new collider at a freed address starts afresh); enters carry ids and creation
  // orders, by which they are delivered.
  struct OverlapPair {
    const Collider2D* a;
    const Collider2D* b;  // a < b
    bool operator<(const OverlapPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const OverlapPair& o) const { return a == o.a && b == o.b; }
  };
  struct TriggerEnter {
    uint64_t orderA, orderB;
    ObjectId a, b;
  };
  std::vector<OverlapPair> overlaps_, previousOverlaps_, begun_;
  std::vector<TriggerEnter> readyTriggers_;
  std::vector<Collider2D*> scratchColliders_;
};

}  // namespace engine
