#include "play/point_movement.h"

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

// The ghost tint: alpha 127/255, the value the ball art was tuned against.
constexpr engine::Color kGhostColor{1, 1, 1, 127.0f / 255.0f};
constexpr engine::Color kSolidColor{1, 1, 1, 1};

// A manager's template field still points at a prototype until the level start replaces it with a
// clone; a prototype must never be moved into the running scene.
bool IsLive(const engine::GameObject* object) {
  return engine::Engine::Current().IsLive(object);
}

}  // namespace

void PointMovement::Declare(engine::Declaration<PointMovement>& d) {
  d.Field("point", &PointMovement::point)
      .Field("canMove", &PointMovement::canMove)
      .Field("draggerAwayLimit", &PointMovement::draggerAwayLimit)
      .Field("isInGhostState", &PointMovement::isInGhostState)
      .Method("OnBallPressed", &PointMovement::OnBallPressed)
      .Method("GetObjectIfMoveAble", &PointMovement::GetObjectIfMoveAble)
      .Method("OnBallReleased", &PointMovement::OnBallReleased);
}

void PointMovement::Update() {
  if (!canMove || !GameManager::IsStarted()) return;
  GameManager* gm = GameManager::GM;
  engine::Camera* camera = gm->mainCamera ? gm->mainCamera.Get() : engine::Camera::main();
  if (!camera) {
    if (!warnedNoCamera_) {
      warnedNoCamera_ = true;
      engine::Log::Error("PointMovement on '" + gameObject()->name +
                         "': no camera, the held ball cannot follow the pointer");
    }
    return;
  }
  const engine::Vector3 world = camera->ScreenToWorldPoint(engine::Input::mousePosition());
  // In front of the structure, so the held ball and its backdrop draw over it.
  transform()->SetPosition({world.x, world.y, -1});

  Dragger* anchor = LiveDragger();
  if (!anchor) return;
  // The ghost look says "something is in the way", so the gap is measured against the place the
  // anchor was last sent to, not against the ball now: physics steps come before the pointer is
  // read and not every frame has one, so a brisk finger alone leaves the anchor one to three frames
  // behind in open air. Held still against an obstacle, the two gaps are the same.
  const float d = anchor->HeldBack();
  if (d > draggerAwayLimit && !isInGhostState) {
    SetGhost(true, anchor);
  } else if (d <= draggerAwayLimit && isInGhostState) {
    SetGhost(false, anchor);
  }
}

void PointMovement::OnBallPressed() {
  GetObjectIfMoveAble();
}

void PointMovement::GetObjectIfMoveAble() {
  if (!GameManager::IsStarted()) return;
  Point* ball = point;
  if (!ball) {
    engine::Log::Error("PointMovement on '" + gameObject()->name + "': no point, the ball cannot be taken");
    return;
  }
  if (ball->pointState != Point::PointState::None && ball->pointState != Point::PointState::MoveableJoint)
    return;
  // Once the structure holds the pipe its balls stay: the walkers' way to the pipe runs through
  // them, and taking one would leave the counter waiting on a way that is gone.
  if (ball->pointState == Point::PointState::MoveableJoint && GameData::GD &&
      GameData::GD->isSturctureAttachedToEndPoint)
    return;

  if (FollowPath* walk = ball->followPath) walk->StopMovement();
  ball->PointStateManager(Point::PointState::Hold);
  if (Dragger* anchor = LiveDragger()) {
    anchor->ActivateDragger(transform());
  } else {
    engine::Log::Error("PointMovement on '" + gameObject()->name +
                       "': no drag anchor in the level, the ball drops where it is let go");
  }
  if (engine::GameObject* backdrop = LiveBackdrop()) {
    backdrop->transform()->SetParent(transform(), false);
    backdrop->transform()->SetLocalPosition({0, 0, 0});
    backdrop->SetActive(true);
  }
  canMove = true;
  if (SoundManager* sound = SoundManager::SM) sound->AttachSound(1);
}

void PointMovement::OnBallReleased() {
  if (!GameManager::IsStarted()) return;
  // Only a ball that was taken can be let go: the side wall also calls this for free balls, which
  // must not jump to the anchor's last place, nor take the anchor and backdrop from a ball still held.
  if (!canMove) return;
  canMove = false;
  Dragger* anchor = LiveDragger();
  if (anchor) {
    transform()->SetPosition(anchor->transform()->position());
    anchor->DeactivateDragger();
  }
  isInGhostState = false;
  Point* ball = point;
  if (ball && ball->spriteRenderer) ball->spriteRenderer->color = kSolidColor;
  if (ball && ball->pointState == Point::PointState::FixedJoint) return;
  if (engine::GameObject* backdrop = LiveBackdrop()) {
    if (backdrop->transform()->parent() == transform()) {
      backdrop->transform()->SetParent(nullptr, true);
    }
    backdrop->SetActive(false);
  }
  // The value alone: the release watch sees it at the end of the frame and picks the configuration.
  if (ball) ball->pointState = Point::PointState::Released;
}

void PointMovement::SetGhost(bool on, Dragger* anchor) {
  isInGhostState = on;
  Point* ball = point;
  if (ball && ball->spriteRenderer) ball->spriteRenderer->color = on ? kGhostColor : kSolidColor;
  anchor->DraggerVisibleState(on);
}

Dragger* PointMovement::LiveDragger() const {
  GameManager* gm = GameManager::GM;
  if (!gm) return nullptr;
  Dragger* anchor = gm->dragger;
  return anchor && IsLive(anchor->gameObject()) ? anchor : nullptr;
}

engine::GameObject* PointMovement::LiveBackdrop() const {
  GameManager* gm = GameManager::GM;
  if (!gm) return nullptr;
  engine::GameObject* backdrop = gm->gooHolderBg;
  return backdrop && IsLive(backdrop) ? backdrop : nullptr;
}

}  // namespace goo
