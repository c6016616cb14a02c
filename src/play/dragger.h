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

 private:
  bool warnedNoBody_ = false;
};

}  // namespace goo
