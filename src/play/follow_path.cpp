#include "play/follow_path.h"

#include <algorithm>
#include <string>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

constexpr float kNodeSearchRadius = 0.25f;
constexpr float kLineSearchRadius = 0.5f;

std::string NameOrNull(const engine::Transform* t) {
  return t ? t->gameObject()->name : std::string("null");
}

}  // namespace

void FollowPath::Declare(engine::Declaration<FollowPath>& d) {
  d.Field("point", &FollowPath::point)
      .Field("target", &FollowPath::target)
      .Field("completeTime", &FollowPath::completeTime)
      .Field("layerMask", &FollowPath::layerMask)
      .Field("lineManager", &FollowPath::lineManager)
      .Field("moveStartOnAwake", &FollowPath::moveStartOnAwake)
      .Field("inMovement", &FollowPath::inMovement)
      .Field("startPoint", &FollowPath::startPoint)
      .Field("rb", &FollowPath::rb)
      .Method("Init", &FollowPath::Init)
      .Method("StopMovement", &FollowPath::StopMovement)
      .Method("MovementComplete", &FollowPath::MovementComplete);
}

void FollowPath::Start() {
  if (!moveStartOnAwake) return;
  rb = gameObject()->GetComponent<engine::Rigidbody2D>();
  if (rb) {
    rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    rb->SetGravityScale(0);
  } else {
    engine::Log::Error("FollowPath: the queen '" + gameObject()->name + "' has no Rigidbody2D");
  }
  startPoint = transform();
  Init();
}

void FollowPath::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (inMovement) return;
  if (!collision.gameObject || collision.gameObject->layer != engine::LayerMaskUtil::NameToLayer("Point"))
    return;
  Point* ball = point.Get();
  if (!ball || ball->pointState != Point::PointState::None) return;
  engine::Collider2D* found = engine::Physics2D::OverlapCircle(transform()->position(), kLineSearchRadius,
                                                               ball->layerMask_LineCollider);
  if (!found) return;
  if (Line* line = found->gameObject()->GetComponent<Line>()) SetStartPoint(line);
}

void FollowPath::Init() {
  if (target) BeginLeg(0);
}

void FollowPath::BeginLeg(float elapsed) {
  StopAllCoroutines();
  StartCoroutine(StartMovement(elapsed));
}

bool FollowPath::IsBrokenOff(const engine::Transform* node, int freeLayer) const {
  return node && node != transform() && freeLayer >= 0 && node->gameObject()->layer == freeLayer;
}

engine::Coroutine FollowPath::StartMovement(float PathStart_) {
  if (!(completeTime > 0) && !warnedCompleteTime_) {
    warnedCompleteTime_ = true;
    engine::Log::Error("FollowPath: completeTime of '" + gameObject()->name + "' is " +
                       std::to_string(completeTime) + "; legs end at once");
  }
  const int freeLayer = engine::LayerMaskUtil::NameToLayer("FreePoint");
  // Set in the leg's first step, which runs when it is started: a walker told the same frame that
  // a node leaves the structure already knows it is on a leg.
  legRunning_ = true;
  float t = PathStart_;
  while (t < completeTime) {
    co_await engine::WaitForEndOfFrame();
    t += engine::Time::deltaTime();
    inMovement = true;
    engine::Transform* from = startPoint.Get();
    engine::Transform* to = target.Get();
    if (!from || !to) {
      // A node destroyed under the walker: it stays where it stands and looks for a node from there.
      engine::Log::Error("FollowPath: a node of the leg of '" + gameObject()->name +
                         "' is gone; the walker stops");
      target = nullptr;
      inMovement = false;
      legRunning_ = false;
      StartCoroutine(GetTarget());
      co_return;
    }
    if (IsBrokenOff(to, freeLayer) || IsBrokenOff(from, freeLayer)) {
      legRunning_ = false;
      FallOffBrokenLeg();
      co_return;
    }
    const float share = std::clamp(t / completeTime, 0.0f, 1.0f);
    const engine::Vector3 a = from->position();
    const engine::Vector3 b = to->position();
    transform()->SetPosition({a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share, 0});
  }
  // A leg that was already complete when it began (no frame ran) still ends on its target, so the
  // search starts from the node the walker was heading for.
  if (PathStart_ >= completeTime) {
    if (engine::Transform* to = target.Get()) {
      const engine::Vector3 b = to->position();
      transform()->SetPosition({b.x, b.y, 0});
    }
  }
  target = nullptr;
  inMovement = false;
  legRunning_ = false;
  StartCoroutine(GetTarget());
}

void FollowPath::FallOffBrokenLeg() {
  if (moveStartOnAwake) {
    if (!rb) rb = gameObject()->GetComponent<engine::Rigidbody2D>();
    if (rb) {
      rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
      rb->SetGravityScale(1);
      rb->SetMass(0.02f);
    }
    engine::Collider2D* collider = point ? point->collider_.Get() : nullptr;
    if (!collider) collider = gameObject()->GetComponent<engine::Collider2D>();
    if (collider) collider->SetIsTrigger(false);
    if (GameManager* gm = GameManager::GM.Get()) gm->GameStateManager(GameManager::GameState::LevelFailed, 2);
  } else if (Point* ball = point.Get()) {
    ball->PointStateManager(Point::PointState::Released);
  }
  // inMovement stays set: the fallen ball must be picked up before it latches or dies on spikes again.
  StopAllCoroutines();
}

void FollowPath::CountArrival() {
  if (moveStartOnAwake) {
    if (GameData* gd = GameData::GD.Get()) gd->isQueenSave = true;
    return;
  }
  if (!counted_)
    if (CanvasManager* cm = CanvasManager::CM.Get())
      if (LevelCounter* counter = cm->levelCounter.Get()) {
        counter->UpdateCounter();
        counted_ = true;
      }
  // Its last leg to the end point passes through everything.
  if (point && point->collider_) point->collider_->SetEnabled(false);
}

engine::Coroutine FollowPath::GetTarget() {
  co_await engine::WaitForEndOfFrame();
  while (!target) {
    engine::Collider2D* found =
        engine::Physics2D::OverlapCircle(transform()->position(), kNodeSearchRadius, layerMask);
    if (found) {
      startPoint = found->transform();
      lineManager = found->gameObject()->GetComponent<LineManager>();
      if (LineManager* node = lineManager.Get()) {
        const std::string& nodeName = found->gameObject()->name;
        const bool finished = nodeName == "FinishedJoint";
        if (finished || nodeName == "Flag") {
          target = node->endPath;
          // Counted only when it really leaves for the end point: a finished joint without one would
          // otherwise count the same walker every frame.
          if (finished && target) CountArrival();
        } else if (!node->endPath) {
          target = node->RandomNeighbour();
        }
      }
    }
    co_await engine::WaitForEndOfFrame();
  }
  StartCoroutine(StartMovement(0));
}

void FollowPath::SetStartPoint(Line* line_Script) {
  if (!line_Script) {
    engine::Log::Error("missing point >> start point: null endPos: null");
    return;
  }
  engine::Transform* from = line_Script->startPos.Get();
  engine::Transform* to = line_Script->endPos.Get();
  if (!from || !to) {
    engine::Log::Error("missing point >> start point: " + NameOrNull(from) + " endPos: " + NameOrNull(to));
    return;
  }
  startPoint = from;
  if (Point* ball = point.Get()) ball->PointStateManager(Point::PointState::None);
  target = to;
  const engine::Vector2 here = transform()->position();
  const engine::Vector2 a = from->position();
  const engine::Vector2 b = to->position();
  const float span = engine::Vector2::Distance(b, a);
  // A line of no length is walked at once rather than dividing by zero.
  const float share = span > 1e-6f ? engine::Vector2::Distance(here, a) / span : 1.0f;
  BeginLeg(share * completeTime);
}

void FollowPath::StopMovement() {
  StopAllCoroutines();
  legRunning_ = false;
  target = nullptr;
  inMovement = false;
}

void FollowPath::LeaveNode(const engine::Transform* node) {
  // A hidden walker runs no task, whatever its leg was when it was hidden.
  if (!legRunning_ || !node || !gameObject()->activeInHierarchy()) return;
  engine::Transform* from = startPoint.Get();
  engine::Transform* to = target.Get();
  engine::Transform* other = to == node ? from : from == node ? to : nullptr;
  // Without another structure ball on the leg there is nowhere to go: the broken-leg rule applies.
  if (!other || other == node || other == transform()) return;
  // Starting from itself, the walker closes on the remaining end and stands on it when the leg ends.
  startPoint = transform();
  target = other;
  BeginLeg(0);
}

void FollowPath::MovementComplete() {
  StopAllCoroutines();
  legRunning_ = false;
  target = nullptr;
  StartCoroutine(GetTarget());
}

}  // namespace goo
