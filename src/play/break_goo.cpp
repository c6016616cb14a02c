/*
 * Turns contact with a hazard into damage to the structure. Both contact callbacks store the
 * touched object in collisionObj and call DamageManager, which picks the method for hurdleType;
 * each of these ends in BreakHitGoo, which reads collisionObj back. The object must therefore be
 * stored before DamageManager runs.
 */
#include "play/break_goo.h"

#include "play/game_types.h"

namespace goo {

namespace {
bool OnLayer(const engine::GameObject* o, std::string_view layerName) {
  return o && o->layer == engine::Engine::Current().project().NameToLayer(layerName);
}
}  // namespace

void BreakGoo::Declare(engine::Declaration<BreakGoo>& d) {
  d.Field("hurdleType", &BreakGoo::hurdleType)
      .Field("collisionObj", &BreakGoo::collisionObj)
      .Method("DamageManager", &BreakGoo::DamageManager)
      .Method("Spicke", &BreakGoo::Spicke)
      .Method("Gear", &BreakGoo::Gear)
      .Method("Water", &BreakGoo::Water);
}

void BreakGoo::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (!GameManager::IsStarted()) return;
  // Only structure balls are torn out by touching a hazard's solid surface.
  if (!OnLayer(collision.gameObject, "Point")) return;
  collisionObj = collision.gameObject;
  DamageManager();
}

void BreakGoo::OnTriggerEnter2D(engine::Collider2D* other) {
  if (!GameManager::IsStarted() || !other) return;
  engine::GameObject* o = other->gameObject();
  // Triggers accept loose balls on "FreePoint" as well, where the solid contact above takes
  // "Point" alone.
  if (!OnLayer(o, "Point") && !OnLayer(o, "FreePoint")) return;
  collisionObj = o;
  DamageManager();
}

void BreakGoo::DamageManager() {
  switch (hurdleType) {
    case HurdleType::Spicke:
      Spicke();
      break;
    case HurdleType::Gear:
      Gear();
      break;
    case HurdleType::Water:
      Water();
      break;
    // A hazard left at the default type harms nothing, though collisionObj is still updated.
    case HurdleType::None:
      break;
  }
}

void BreakGoo::BreakHitGoo(HurdleType type) {
  if (!collisionObj) return;
  // An object without a LineManager is left untouched.
  if (auto* lm = collisionObj->GetComponent<LineManager>()) lm->BreakGooStructure(type);
}

void BreakGoo::Spicke() {
  BreakHitGoo(HurdleType::Spicke);
}

void BreakGoo::Gear() {
  BreakHitGoo(HurdleType::Gear);
}

void BreakGoo::Water() {
  BreakHitGoo(HurdleType::Water);
}

}  // namespace goo
