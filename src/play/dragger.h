#pragma once

#include "platform/engine.h"

namespace engine {
class Rigidbody2D;
class SpriteRenderer;
}  // namespace engine

namespace goo {

// The drag anchor: a body that chases the held ball step by step and marks where it will drop.
class Dragger : public engine::Component {
 public:
  engine::Ref<engine::Transform> targat;
  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;

  static void Declare(engine::Declaration<Dragger>& d);

  void FixedUpdate() override;

  void ActivateDragger(engine::Transform* target_);
  void DeactivateDragger();
  void DraggerVisibleState(bool state_);

  // How far the anchor fell short, in its last physics step, of the place it was sent to: what the
  // level's obstacles hold it back by. In open air it is nought however fast the ball moves.
  float HeldBack() const;

 private:
  bool warnedNoBody_ = false;
  engine::Vector2 sentTo_{};
};

}  // namespace goo
