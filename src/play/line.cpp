#include "play/line.h"

#include "play/game_types.h"

namespace goo {

void Line::Declare(engine::Declaration<Line>& d) {
  d.Field("lineState", &Line::lineState)
      .Field("startPos", &Line::startPos)
      .Field("endPos", &Line::endPos)
      .Field("edgeCollider2D", &Line::edgeCollider2D)
      .Field("lineRenderer", &Line::lineRenderer);
}

void Line::Awake() {
}

void Line::LineManager(LineState state_) {
  (void)state_;
}

engine::Coroutine Line::ActivateLine() {
  co_return;
}

void Line::DeActivateLine() {
}

engine::Vector3 Line::getRelativePosition(const engine::Transform* origin, engine::Vector3 position) {
  (void)origin;
  (void)position;
  return {};
}

}  // namespace goo
