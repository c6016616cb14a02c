#include "play/break_goo.h"

#include "play/game_types.h"

namespace goo {

void BreakGoo::Declare(engine::Declaration<BreakGoo>& d) {
  d.Field("hurdleType", &BreakGoo::hurdleType)
      .Field("collisionObj", &BreakGoo::collisionObj);
}

void BreakGoo::OnCollisionEnter2D(const engine::Collision2D& collision) {
  (void)collision;
}

void BreakGoo::OnTriggerEnter2D(engine::Collider2D* other) {
  (void)other;
}

void BreakGoo::DamageManager() {
}

void BreakGoo::Spicke() {
}

void BreakGoo::Gear() {
}

void BreakGoo::Water() {
}

}  // namespace goo
