#include "play/line.h"

#include "play/game_types.h"

namespace goo {

namespace {
// The line template is drawn at a world scale of 0.2, so world units along the line object's axes
// are five of the edge collider's local units.
constexpr float kEdgeUnitsPerWorldUnit = 5.0f;
}  // namespace

void Line::Declare(engine::Declaration<Line>& d) {
  d.Field("lineState", &Line::lineState)
      .Field("startPos", &Line::startPos)
      .Field("endPos", &Line::endPos)
      .Field("edgeCollider2D", &Line::edgeCollider2D)
      .Field("lineRenderer", &Line::lineRenderer)
      .Method("DeActivateLine", &Line::DeActivateLine);
}

void Line::Awake() {
  LineManager(lineState);
}

void Line::OnEnable() {
  if (lineState == LineState::Activate) StartCoroutine(ActivateLine());
}

void Line::LineManager(LineState state_) {
  lineState = state_;
  switch (state_) {
    case LineState::DeActivate:
      DeActivateLine();
      break;
    case LineState::Activate:
      // On a hidden ball the task would be refused; OnEnable starts it when the ball is shown. The
      // ends may be new, so the segment follows them from now on.
      if (gameObject()->activeInHierarchy()) StartCoroutine(ActivateLine());
      break;
    case LineState::None:
      // The segment stays where it is.
      StopFollowing();
      break;
  }
}

engine::Coroutine Line::ActivateLine() {
  // A freshly cloned line has no ends until its owner gives them; there is nothing to show yet,
  // and the owner activates it again once they are set.
  if (!startPos || !endPos) co_return;
  engine::LineRenderer* renderer = lineRenderer;
  engine::EdgeCollider2D* edge = edgeCollider2D;
  if (edge) edge->SetEnabled(true);
  if (renderer) renderer->SetEnabled(true);
  // There are a thousand lines and more, and while a structure sways every end moves every frame.
  // The drawn segment and the walkable edge follow the two balls themselves, worked out only when
  // they are drawn or searched, so a frame that looks at no line pays nothing for them. An end that
  // leaves the scene leaves the segment as it was last worked out.
  if (renderer) renderer->FollowEnds(startPos, endPos);
  if (edge) {
    const engine::Vector3 local = transform()->localPosition();
    edge->FollowEnd({local.x, local.y}, endPos, kEdgeUnitsPerWorldUnit);
  }
  co_return;
}

void Line::DeActivateLine() {
  StopFollowing();
  if (lineRenderer) lineRenderer->SetEnabled(false);
  if (edgeCollider2D) edgeCollider2D->SetEnabled(false);
}

void Line::StopFollowing() {
  if (lineRenderer) lineRenderer->StopFollowing();
  if (edgeCollider2D) edgeCollider2D->StopFollowing();
}

engine::Vector3 Line::getRelativePosition(const engine::Transform* origin, engine::Vector3 position) {
  return origin ? origin->OffsetAlongAxes(position) : position;
}

}  // namespace goo
