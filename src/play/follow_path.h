#pragma once

#include "platform/engine.h"

namespace engine {
class Rigidbody2D;
}

namespace goo {

class Point;
class LineManager;
class Line;

// Walks a ball over the structure one leg at a time, towards the exit once the end path exists.
class FollowPath : public engine::Component {
 public:
  engine::Ref<Point> point;
  engine::Ref<engine::Transform> target;
  float completeTime = 3;
  engine::LayerMask layerMask;
  engine::Ref<LineManager> lineManager;
  bool moveStartOnAwake = false;
  bool inMovement = false;
  engine::Ref<engine::Transform> startPoint;
  engine::Ref<engine::Rigidbody2D> rb;

  static void Declare(engine::Declaration<FollowPath>& d);

  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  void Init();
  engine::Coroutine StartMovement(float PathStart_);
  engine::Coroutine GetTarget();
  void SetStartPoint(Line* line_Script);
  void StopMovement();
  void MovementComplete();
  // `node` has been taken out of the structure by the player: a leg to or from it goes on to the
  // leg's other end from where the walker stands, instead of heading for a ball in the air.
  void LeaveNode(const engine::Transform* node);

 private:
  // Every entry point that starts a leg ends whatever task runs, so one walker never runs two.
  void BeginLeg(float elapsed);
  // A node on the released layer has been broken off the structure; the walker's own transform (the
  // queen's first start node) never counts as broken.
  bool IsBrokenOff(const engine::Transform* node, int freeLayer) const;
  void FallOffBrokenLeg();
  void CountArrival();
  bool warnedCompleteTime_ = false;
  // A leg task is under way (not searching, not stopped, not fallen off).
  bool legRunning_ = false;
  // Counted as rescued: a walker whose last leg breaks (a swinging pipe pulls away) falls and may
  // walk to the exit again, and one ball must never be counted twice.
  bool counted_ = false;
};

}  // namespace goo
