#include "play/goo_disable_triggers.h"

#include "play/game_types.h"

namespace goo {

void GooDisableTriggers::Declare(engine::Declaration<GooDisableTriggers>& d) {
  d.Field("wallName", &GooDisableTriggers::wallName);
}

void GooDisableTriggers::OnTriggerEnter2D(engine::Collider2D* other) {
  (void)other;
}

void AngleGoo::Declare(engine::Declaration<AngleGoo>& d) {
  d.Field("parent_", &AngleGoo::parent_);
}

void AngleGoo::Destory_() {
}

}  // namespace goo
