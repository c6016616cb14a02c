#include "play/follow_path.h"

#include "play/game_types.h"

namespace goo {

void FollowPath::Declare(engine::Declaration<FollowPath>& d) {
  d.Field("point", &FollowPath::point)
      .Field("target", &FollowPath::target)
      .Field("completeTime", &FollowPath::completeTime)
      .Field("layerMask", &FollowPath::layerMask)
      .Field("lineManager", &FollowPath::lineManager)
      .Field("moveStartOnAwake", &FollowPath::moveStartOnAwake)
      .Field("inMovement", &FollowPath::inMovement)
      .Field("startPoint", &FollowPath::startPoint)
      .Field("rb", &FollowPath::rb);
}

void FollowPath::Start() {
}

void FollowPath::OnCollisionEnter2D(const engine::Collision2D& collision) {
  (void)collision;
}

void FollowPath::Init() {
}

engine::Coroutine FollowPath::StartMovement(float PathStart_) {
  (void)PathStart_;
  co_return;
}

engine::Coroutine FollowPath::GetTarget() {
  co_return;
}

void FollowPath::SetStartPoint(Line* line_Script) {
  (void)line_Script;
}

void FollowPath::StopMovement() {
}

void FollowPath::MovementComplete() {
}

}  // namespace goo
