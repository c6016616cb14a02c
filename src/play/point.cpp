#include "play/point.h"

#include "play/game_types.h"

namespace goo {

void Point::Declare(engine::Declaration<Point>& d) {
  d.Field("pointMovement", &Point::pointMovement)
      .Field("lineManager", &Point::lineManager)
      .Field("followPath", &Point::followPath)
      .Field("pointState", &Point::pointState)
      .Field("afterAttachState", &Point::afterAttachState)
      .Field("layerMask_forRaycast", &Point::layerMask_forRaycast)
      .Field("layerMask_Endingpoints", &Point::layerMask_Endingpoints)
      .Field("layerMask_LineCollider", &Point::layerMask_LineCollider)
      .Field("layerMask_", &Point::layerMask_)
      .Field("layerMask_OnReleased", &Point::layerMask_OnReleased)
      .Field("rb", &Point::rb)
      .Field("spriteRenderer", &Point::spriteRenderer)
      .Field("collider_", &Point::collider_)
      .Field("eyes", &Point::eyes)
      .Field("isEndPoint", &Point::isEndPoint)
      .Field("minimumJoints", &Point::minimumJoints);
}

void Point::OnEnable() {
}

void Point::PointStateManager(PointState state_) {
  (void)state_;
}

void Point::IdealState() {
}

void Point::HoldState() {
}

void Point::ReleasedState() {
}

void Point::FixedjointState() {
}

void Point::DisableGoo() {
}

}  // namespace goo
