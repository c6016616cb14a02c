#include "play/point_movement.h"

#include "play/game_types.h"

namespace goo {

void PointMovement::Declare(engine::Declaration<PointMovement>& d) {
  d.Field("point", &PointMovement::point)
      .Field("canMove", &PointMovement::canMove)
      .Field("draggerAwayLimit", &PointMovement::draggerAwayLimit)
      .Field("isInGhostState", &PointMovement::isInGhostState);
}

void PointMovement::Update() {
}

void PointMovement::OnBallPressed() {
}

void PointMovement::GetObjectIfMoveAble() {
}

void PointMovement::OnBallReleased() {
}

}  // namespace goo
