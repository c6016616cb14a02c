/*
 * Turns a ball's state into physics settings: layer, trigger flag, body type, velocity, mass and
 * eyes. PointStateManager stores the state and runs the matching method, and OnEnable sends the
 * stored state through it again, so a ball starts out configured. HoldState hands over to the line
 * manager's DrawNewLine coroutine, while FixedjointState counts the ball in the GameManager and
 * DisableGoo lowers the stock in GameData. The small setters at the end skip a missing part, so an
 * incomplete ball still runs the remaining steps.
 */
#include "play/point.h"

#include <algorithm>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

// layerMask_ and layerMask_OnReleased hold layer names that ApplyLayer looks up, unlike the three
// LayerMask fields beside them.
void Point::Declare(engine::Declaration<Point>& d) {
  d.Field("pointMovement", &Point::pointMovement)
      .Field("lineManager", &Point::lineManager)
      .Field("followPath", &Point::followPath)
      .Field("pointState", &Point::pointState)
      .Field("afterAttachState", &Point::afterAttachState)
      .Field("layerMask_forRaycast", &Point::layerMask_forRaycast)
      .Field("layerMask_Endingpoints", &Point::layerMask_Endingpoints)
      .Field("layerMask_LineCollider", &Point::layerMask_LineCollider)
      .Field("layerMask_", &Point::layerMask_, engine::NameKind::Layer)
      .Field("layerMask_OnReleased", &Point::layerMask_OnReleased, engine::NameKind::Layer)
      .Field("rb", &Point::rb)
      .Field("spriteRenderer", &Point::spriteRenderer)
      .Field("collider_", &Point::collider_)
      .Field("eyes", &Point::eyes)
      .Field("isEndPoint", &Point::isEndPoint)
      .Field("minimumJoints", &Point::minimumJoints)
      .Method("IdealState", &Point::IdealState)
      .Method("HoldState", &Point::HoldState)
      .Method("ReleasedState", &Point::ReleasedState)
      .Method("FixedjointState", &Point::FixedjointState)
      .Method("DisableGoo", &Point::DisableGoo);
}

void Point::OnEnable() {
  // Reported once per ball, however often it is enabled again; the state is still applied below.
  if (!warnedMissingParts_ && (!rb || !collider_)) {
    warnedMissingParts_ = true;
    engine::Log::Error("Point on '" + gameObject()->name +
                       "': rb or collider_ not set, their configuration steps are skipped");
  }
  PointStateManager(pointState);
}

// The value is stored before the dispatch because two of the methods replace it: after a call with
// Released, pointState reads None, and after FixedJoint it reads afterAttachState. Writing
// pointState directly, as PointMovement::OnBallReleased does, changes no physics.
void Point::PointStateManager(PointState state_) {
  pointState = state_;
  switch (state_) {
    case PointState::None:
      IdealState();
      break;
    case PointState::Hold:
      HoldState();
      break;
    case PointState::Released:
      ReleasedState();
      break;
    case PointState::FixedJoint:
      FixedjointState();
      break;
    // These states only record the value; body, collider and layer stay as the previous state left
    // them.
    case PointState::Free:
    case PointState::Fixed:
    case PointState::MoveableJoint:
      break;
  }
}

// Unlike ReleasedState, which also ends in None, this leaves the ball kinematic, so gravity does
// not pull it down.
void Point::IdealState() {
  SetVelocity({0, 0});
  ApplyLayer(layerMask_OnReleased);
  SetTrigger(true);
  if (engine::Collider2D* c = collider_) c->SetEnabled(true);
  SetBodyType(engine::RigidbodyType2D::Kinematic);
}

void Point::HoldState() {
  SetTrigger(true);
  SetBodyType(engine::RigidbodyType2D::Kinematic);
  SetVelocity({0, 0});
  LineManager* manager = lineManager;
  if (!manager) {
    engine::Log::Error("Point on '" + gameObject()->name +
                       "': no lineManager, the held ball will not be judged on release");
    return;
  }
  if (builtIn) {
    // A movable ball taken from the structure is a loose ball in the hand: rods kept from its old
    // place would drag its neighbours along and be joined a second time where it is put down.
    manager->LeaveStructure();
    ApplyLayer(layerMask_OnReleased);
  }
  // The watch belongs to the line manager, so breaking the structure there can stop it with the rest.
  manager->StartCoroutine(manager->DrawNewLine());
}

void Point::ReleasedState() {
  ApplyLayer(layerMask_OnReleased);
  SetEyes(true);
  SetMass(0.2f);
  SetBodyType(engine::RigidbodyType2D::Dynamic);
  SetTrigger(false);
  SetVelocity({0, 0});
  // The ball falls as a dynamic body while it already counts as free: it can be caught again mid-air.
  pointState = PointState::None;
}

void Point::FixedjointState() {
  ApplyLayer(layerMask_);
  // Decides whether the ball can be picked up again: PointMovement takes balls in None or
  // MoveableJoint, so one left in FixedJoint stays put.
  pointState = afterAttachState;
  SetTrigger(false);
  SetEyes(false);
  SetBodyType(engine::RigidbodyType2D::Dynamic);
  if (engine::Rigidbody2D* body = rb) body->SetFreezeRotation(true);
  builtIn = true;
  int attached = 1;
  if (GameManager* gm = GameManager::GM) {
    // Incremented before use, so the ball counts itself: the first gets mass 0.1, the third 0.3.
    attached = ++gm->totalAttachedGoo;
  } else {
    engine::Log::Error("Point on '" + gameObject()->name +
                       "': no GameManager to count attached goo, mass of a first ball used");
  }
  // Later balls are heavier, so the structure's base does not get dragged around by its top.
  SetMass(0.1f * static_cast<float>(attached));
}

void Point::DisableGoo() {
  // Built-in and held balls are left alone, so neither the stock nor the spawner's list changes
  // for them.
  if (pointState != PointState::None) return;
  if (GameData* gd = GameData::GD) {
    // Clamped, so a stock of 0 stays 0. This has to come before UpdateGoo, which displays the
    // value from GameData.
    gd->totalBlackGoo = std::max(0, gd->totalBlackGoo - 1);
  } else {
    engine::Log::Error("Point on '" + gameObject()->name + "': no GameData, the goo stock is not lowered");
  }
  if (CanvasManager* cm = CanvasManager::CM) cm->UpdateGoo();
  if (CreatePoint* spawner = CreatePoint::OfLevel()) spawner->RemoveFromCopy(this);
  gameObject()->SetActive(false);
}

void Point::ApplyLayer(const std::string& layerName) {
  const int layer = engine::Engine::Current().project().NameToLayer(layerName);
  // A negative index means the project has no layer of that name; the ball then keeps its previous
  // layer.
  if (layer < 0) {
    engine::Log::Error("Point on '" + gameObject()->name + "': unknown layer \"" + layerName +
                       "\", layer left as it is");
    return;
  }
  gameObject()->layer = layer;
}

void Point::SetTrigger(bool trigger) {
  if (engine::Collider2D* c = collider_) c->SetIsTrigger(trigger);
}

void Point::SetBodyType(engine::RigidbodyType2D type) {
  if (engine::Rigidbody2D* body = rb) body->SetBodyType(type);
}

void Point::SetVelocity(engine::Vector2 velocity) {
  if (engine::Rigidbody2D* body = rb) body->SetVelocity(velocity);
}

void Point::SetMass(float mass) {
  if (engine::Rigidbody2D* body = rb) body->SetMass(mass);
}

void Point::SetEyes(bool shown) {
  if (engine::GameObject* e = eyes) e->SetActive(shown);
}

}  // namespace goo
