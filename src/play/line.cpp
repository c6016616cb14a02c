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
  if (lineState == LineState::Activate && !tracking_.IsRunning()) tracking_ = StartCoroutine(ActivateLine());
}

void Line::LineManager(LineState state_) {
  lineState = state_;
  // A sleeping tracker looks at the new state (and at ends given with it) at the end of the frame.
  tracking_.Wake();
  switch (state_) {
    case LineState::DeActivate:
      DeActivateLine();
      break;
    case LineState::Activate:
      // On a hidden ball the task would be refused; OnEnable starts it when the ball is shown. A
      // tracker already running would only draw the same segment again beside the new one.
      StopCoroutine(tracking_);
      if (gameObject()->activeInHierarchy()) tracking_ = StartCoroutine(ActivateLine());
      break;
    case LineState::None:
      break;
  }
}

engine::Coroutine Line::ActivateLine() {
  // A freshly cloned line has no ends until its owner gives them; there is nothing to show yet,
  // and the owner activates it again once they are set.
  if (!startPos || !endPos) co_return;
  if (edgeCollider2D) edgeCollider2D->SetEnabled(true);
  if (lineRenderer) lineRenderer->SetEnabled(true);
  const engine::Transform* drawnFrom = nullptr;
  const engine::Transform* drawnTo = nullptr;
  uint64_t drawnAt = 0;
  while (lineState == LineState::Activate) {
    engine::Transform* from = startPos;
    engine::Transform* to = endPos;
    if (!from || !to) co_return;  // an end left the scene: keep the last drawn segment
    // A settled structure holds still for long stretches: a line whose ends and own object have not
    // moved since it was last drawn sleeps until one of them does, or its state operation runs.
    if (from == drawnFrom && to == drawnTo && !from->ChangedSince(drawnAt) && !to->ChangedSince(drawnAt) &&
        !transform()->ChangedSince(drawnAt)) {
      co_await engine::WaitForPoseChange(from, to, transform());
      continue;
    }
    drawnFrom = from;
    drawnTo = to;
    drawnAt = engine::Transform::PoseClock();
    // Each reference is looked up once a frame: there are a thousand lines and more.
    engine::LineRenderer* renderer = lineRenderer;
    engine::EdgeCollider2D* edge = edgeCollider2D;
    const engine::Vector3 endWorld = to->position();
    if (renderer) {
      renderer->SetPosition(0, from->position());
      renderer->SetPosition(1, endWorld);
    }
    if (edge) {
      engine::Transform* own = transform();
      const engine::Vector3 local = own->localPosition();
      const engine::Vector3 offset =
          RelativeTo(own->position(), own->rotation(), endWorld) * kEdgeUnitsPerWorldUnit;
      const engine::Vector2 start{local.x, local.y};
      const engine::Vector2 end{offset.x, offset.y};
      const std::vector<engine::Vector2>& current = edge->points();
      // A pose written without a change (a body put back where it was) leaves the segment as it is.
      if (current.size() != 2 || current[0] != start || current[1] != end) {
        if (current.size() <= 2) {
          const engine::Vector2 segment[] = {start, end};
          edge->SetPoints(segment);
        } else {
          // Points beyond the first two (a template drawn with more) stay as they are.
          edgePoints_.assign(current.begin(), current.end());
          edgePoints_[0] = start;
          edgePoints_[1] = end;
          edge->SetPoints(edgePoints_);
        }
      }
    }
    co_await engine::WaitForEndOfFrame();
  }
}

void Line::DeActivateLine() {
  if (lineRenderer) lineRenderer->SetEnabled(false);
  if (edgeCollider2D) edgeCollider2D->SetEnabled(false);
}

engine::Vector3 Line::getRelativePosition(const engine::Transform* origin, engine::Vector3 position) {
  if (!origin) return position;
  return RelativeTo(origin->position(), origin->rotation(), position);
}

engine::Vector3 Line::RelativeTo(engine::Vector3 originPosition, engine::Quaternion originRotation,
                                 engine::Vector3 position) {
  // The axes from one world rotation: each axis getter would walk the hierarchy again.
  const engine::Vector3 d = position - originPosition;
  return {engine::Vector3::Dot(d, (originRotation * engine::Vector3::right()).normalized()),
          engine::Vector3::Dot(d, (originRotation * engine::Vector3::up()).normalized()),
          engine::Vector3::Dot(d, (originRotation * engine::Vector3::forward()).normalized())};
}

}  // namespace goo
