#include "play/dragger.h"

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

void Dragger::Declare(engine::Declaration<Dragger>& d) {
  d.Field("targat", &Dragger::targat)
      .Field("rb", &Dragger::rb)
      .Field("spriteRenderer", &Dragger::spriteRenderer)
      .Method("DeactivateDragger", &Dragger::DeactivateDragger)
      .Method("DraggerVisibleState", &Dragger::DraggerVisibleState);
}

void Dragger::FixedUpdate() {
  engine::Transform* target = targat;
  if (!target) return;
  const engine::Vector3 at = target->position();
  sentTo_ = {at.x, at.y};
  // By physics, not by teleport: whatever the anchor's body collides with holds it back, and that
  // is where the ball will be dropped. Without a body it stays put, which counts as held back.
  if (engine::Rigidbody2D* body = rb) body->MovePosition(sentTo_);
}

float Dragger::HeldBack() const {
  const engine::Vector3 at = transform()->position();
  return engine::Vector2::Distance({at.x, at.y}, sentTo_);
}

void Dragger::ActivateDragger(engine::Transform* target_) {
  if (!target_) {
    engine::Log::Error("Dragger on '" + gameObject()->name + "': ActivateDragger without a target");
    return;
  }
  if (!rb && !warnedNoBody_) {
    warnedNoBody_ = true;
    engine::Log::Error("Dragger on '" + gameObject()->name +
                       "': no rb, the anchor stays where the ball was taken");
  }
  targat = target_;
  transform()->SetPosition(target_->position());
  sentTo_ = target_->position();
  DraggerVisibleState(false);
  gameObject()->SetActive(true);
}

void Dragger::DeactivateDragger() {
  gameObject()->SetActive(false);
}

void Dragger::DraggerVisibleState(bool state_) {
  if (engine::SpriteRenderer* marker = spriteRenderer) marker->SetEnabled(state_);
}

}  // namespace goo
