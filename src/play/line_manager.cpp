#include "play/line_manager.h"

#include "play/game_types.h"

namespace goo {

void LineManager::Declare(engine::Declaration<LineManager>& d) {
  d.Field("point", &LineManager::point)
      .Field("followPath", &LineManager::followPath)
      .Field("newLine", &LineManager::newLine)
      .Field("endPath", &LineManager::endPath)
      .Field("lineRange", &LineManager::lineRange)
      .Field("lines", &LineManager::lines)
      .Field("distanceJoint", &LineManager::distanceJoint)
      .Field("otherDistanceJoint", &LineManager::otherDistanceJoint)
      .Field("allPath", &LineManager::allPath)
      .Field("otherLine", &LineManager::otherLine);
}

engine::Coroutine LineManager::DrawNewLine() {
  co_return;
}

engine::Collider2D* LineManager::CanAddInStructure() {
  return nullptr;
}

void LineManager::AddGooInStructure(engine::Collider2D* collider2D_) {
  (void)collider2D_;
}

void LineManager::ManagerLinePositions(const std::vector<engine::Collider2D*>& colliders2D_) {
  (void)colliders2D_;
}

void LineManager::CreateLine(int totalLine) {
  (void)totalLine;
}

void LineManager::OnReleasePoint(const std::vector<engine::Ref<engine::Collider2D>>& colList) {
  (void)colList;
}

engine::DistanceJoint2D* LineManager::CreateDistanceJoint(engine::Transform* otherPoint) {
  (void)otherPoint;
  return nullptr;
}

void LineManager::RemoveAllJoints() {
}

void LineManager::IfEndingPointInRange() {
}

void LineManager::CreateEndPath() {
}

void LineManager::IsGooFinished() {
}

void LineManager::BreakGooStructure(BreakGoo::HurdleType hurdleType) {
  (void)hurdleType;
}

void LineManager::GooHitOnSpickes(int updateGoo) {
  (void)updateGoo;
}

}  // namespace goo
