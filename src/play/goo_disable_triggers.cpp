#include "play/goo_disable_triggers.h"

#include "play/game_types.h"

namespace goo {

namespace {
// A continuous force for one physics step, enough to carry a ball back in from the left edge.
constexpr engine::Vector2 kLeftWallPush{20, 0};
}  // namespace

void GooDisableTriggers::Declare(engine::Declaration<GooDisableTriggers>& d) {
  d.Field("wallName", &GooDisableTriggers::wallName);
}

void GooDisableTriggers::OnTriggerEnter2D(engine::Collider2D* other) {
  if (!other) return;
  Point* ball = other->gameObject()->GetComponent<Point>();
  if (!ball) return;
  if (ball->pointState != Point::PointState::None && ball->pointState != Point::PointState::Hold) return;
  switch (wallName) {
    case WallName::Bottom:
      ball->DisableGoo();
      break;
    case WallName::Left: {
      // Only a held ball has a drag to end; a free one would be moved to the drag anchor of
      // whatever ball the player holds now, and be left waiting for a drop decision that never comes.
      if (ball->pointState == Point::PointState::Hold && ball->pointMovement) ball->pointMovement->OnBallReleased();
      engine::Rigidbody2D* body = ball->rb ? ball->rb.Get() : ball->gameObject()->GetComponent<engine::Rigidbody2D>();
      if (body) body->AddForce(kLeftWallPush, engine::ForceMode2D::Force);
      break;
    }
    case WallName::Right:
    case WallName::Top:
    case WallName::None:
      break;
  }
}

void AngleGoo::Declare(engine::Declaration<AngleGoo>& d) {
  d.Field("parent_", &AngleGoo::parent_).Method("Destory_", &AngleGoo::Destory_);
}

void AngleGoo::Destory_() {
  if (parent_) engine::Destroy(parent_.Get());
}

}  // namespace goo
