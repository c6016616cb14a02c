#pragma once

#include <vector>

#include "platform/engine.h"
#include "play/break_goo.h"

namespace engine {
class Collider2D;
class DistanceJoint2D;
}  // namespace engine

namespace goo {

class Point;
class FollowPath;
class Line;

// A ball's connections: the release watch and attach decision, the structure bookkeeping, the
// end-point operations and the breaking of the structure at this ball.
class LineManager : public engine::Component {
 public:
  engine::Ref<Point> point;
  engine::Ref<FollowPath> followPath;
  engine::Ref<engine::GameObject> newLine;  // the line template
  engine::Ref<engine::Transform> endPath;
  float lineRange = 1.4f;
  std::vector<engine::Ref<Line>> lines;
  std::vector<engine::Ref<engine::DistanceJoint2D>> distanceJoint;
  std::vector<engine::Ref<engine::DistanceJoint2D>> otherDistanceJoint;
  std::vector<engine::Ref<Point>> allPath;
  std::vector<engine::Ref<Line>> otherLine;

  static void Declare(engine::Declaration<LineManager>& d);

  // Attaching (the release watch and the drop decision).
  engine::Coroutine DrawNewLine();
  engine::Collider2D* CanAddInStructure();
  void AddGooInStructure(engine::Collider2D* collider2D_);
  void ManagerLinePositions(const std::vector<engine::Collider2D*>& colliders2D_);
  void CreateLine(int totalLine);
  void OnReleasePoint(const std::vector<engine::Ref<engine::Collider2D>>& colList);
  engine::DistanceJoint2D* CreateDistanceJoint(engine::Transform* otherPoint);
  void RemoveAllJoints();

  // The ends of play.
  void IfEndingPointInRange();
  void CreateEndPath();
  void IsGooFinished();

  // Breaking, and a built-in ball leaving the structure.
  void BreakGooStructure(BreakGoo::HurdleType hurdleType);
  // A movable ball of the structure that the player takes leaves it completely and becomes a free
  // ball of the stock again.
  void LeaveStructure();
  void GooHitOnSpickes(int updateGoo);

  // Where a walker goes next from this ball: one of its neighbours at random; null without any, or
  // when the one drawn has left the scene.
  engine::Transform* RandomNeighbour() const;

 private:
  // Kept between the release watch's frames so its searches do not allocate.
  std::vector<engine::Collider2D*> searchScratch_;
  std::vector<engine::Collider2D*> lineScratch_;
  // Clones `newLine` under this ball and appends it to `lines`; null (with a log line) without a
  // usable template.
  Line* CloneLine();
  // Lines that start or end at this ball: a ball never walks onto its own connections.
  bool IsOwnConnection(const engine::Collider2D* collider) const;
  // Takes this ball out of the structure on both sides: every neighbour forgets it, the joints
  // either way are destroyed, the lines either way hidden, and the ball no longer counts as built
  // in. The stock is the caller's business.
  void DetachFromStructure();
  // One look of the release watch at the ball's place: the line under it, else the structure balls
  // in reach (none when too few), with the previews to match. True when the ball is in the ghost
  // state, which finds no structure balls.
  bool LookAround(Point& p, std::vector<engine::Ref<engine::Collider2D>>& neighbours,
                  engine::Ref<engine::Collider2D>& lineUnder);
  // Drops this ball's own colliders from a query result.
  void RemoveOwnColliders(std::vector<engine::Collider2D*>& colliders) const;
};

}  // namespace goo
