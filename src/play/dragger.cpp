#include "play/dragger.h"

#include "play/game_types.h"

namespace goo {

void Dragger::Declare(engine::Declaration<Dragger>& d) {
  d.Field("targat", &Dragger::targat)
      .Field("rb", &Dragger::rb)
      .Field("spriteRenderer", &Dragger::spriteRenderer);
}

void Dragger::FixedUpdate() {
}

void Dragger::ActivateDragger(engine::Transform* target_) {
  (void)target_;
}

void Dragger::DeactivateDragger() {
}

void Dragger::DraggerVisibleState(bool state_) {
  (void)state_;
}

}  // namespace goo
