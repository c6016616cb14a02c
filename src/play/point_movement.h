#pragma once

#include "platform/engine.h"

namespace goo {

class Point;
class Dragger;

// Dragging a ball: it follows the pointer while the drag anchor chases it by physics.
class PointMovement : public engine::Component {
 public:
  engine::Ref<Point> point;
  bool canMove = false;
  float draggerAwayLimit = 0.6f;
  bool isInGhostState = false;

  static void Declare(engine::Declaration<PointMovement>& d);

  void Update() override;

  void OnBallPressed();
  void GetObjectIfMoveAble();
  void OnBallReleased();

 private:
  void SetGhost(bool on, Dragger* anchor);
  // The level's anchor and backdrop clones; null while they are absent or still the templates.
  Dragger* LiveDragger() const;
  engine::GameObject* LiveBackdrop() const;
  bool warnedNoCamera_ = false;
};

}  // namespace goo
