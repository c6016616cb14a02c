/*
 * Runs the demo scene's small behaviours: a line and a joint between two objects, a counting zone
 * and a ball dropper. Each Declare lists the fields by name, and Start then prepares what the
 * later hooks use. The components share no state and reach others only through declared
 * references.
 */
#include "platform/demo/demo_components.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/ui/graphic.h"

namespace engine {

void DemoLink::Declare(Declaration<DemoLink>& d) {
  // Instantiate copies only declared fields, so one left out here would keep its default in a
  // clone.
  d.Field("from", &DemoLink::from).Field("to", &DemoLink::to).Field("line", &DemoLink::line);
}

void DemoLink::Start() {
  if (line) line->SetPositionCount(2);
}

void DemoLink::LateUpdate() {
  // The references are checked each frame; with one missing, the line keeps its last points.
  if (!line || !from || !to) return;
  line->SetPosition(0, from->position());
  line->SetPosition(1, to->position());
}

void DemoJoint::Declare(Declaration<DemoJoint>& d) { d.Field("other", &DemoJoint::other); }

void DemoJoint::Start() {
  Rigidbody2D* body = other ? other->GetComponent<Rigidbody2D>() : nullptr;
  // A null other and an other without a body both end here, before any joint is added.
  if (!body) {
    Log::Error("DemoJoint on '" + name() + "': the other object has no body");
    return;
  }
  gameObject()->AddComponent<DistanceJoint2D>()->SetConnectedBody(body);
}

void DemoTriggerZone::Declare(Declaration<DemoTriggerZone>& d) {
  d.Field("entered", &DemoTriggerZone::entered)
      .Field("capacity", &DemoTriggerZone::capacity)
      .Field("label", &DemoTriggerZone::label)
      .Field("bar", &DemoTriggerZone::bar);
}

void DemoTriggerZone::Start() { Show(); }

void DemoTriggerZone::OnTriggerEnter2D(Collider2D* other) {
  // Colliders without a rigidbody are not counted.
  if (!other || !other->attachedRigidbody()) return;
  ++entered;
  Show();
}

void DemoTriggerZone::Show() {
  if (label) label->text = "In the zone: " + std::to_string(entered);
  // The cast avoids integer division: 3 of 10 fills 0.3, and 12 of 10 is clamped to 1. A capacity
  // of 0 or less gives an empty bar.
  if (bar) bar->fillAmount = capacity > 0 ? Mathf::Clamp01(static_cast<float>(entered) / capacity) : 0;
}

void DemoController::Declare(Declaration<DemoController>& d) {
  d.Field("ballTemplate", &DemoController::ballTemplate)
      .Field("spawnPoint", &DemoController::spawnPoint)
      .Field("sound", &DemoController::sound)
      .Field("dropped", &DemoController::dropped)
      .Method("DropBall", &DemoController::DropBall);
}

void DemoController::DropBall() {
  // Comes before the template check, so the click sounds even when nothing can be dropped.
  if (sound) sound->PlayOneShot("click");
  if (!ballTemplate) return;
  Vector3 at = spawnPoint + Vector3(Random::Range(-1.5f, 1.5f), 0, 0);
  Instantiate(ballTemplate.Get(), at, Quaternion::identity());
  ++dropped;
}

void RegisterDemoComponents() {
  ComponentRegistry::Register<DemoLink>();
  ComponentRegistry::Register<DemoJoint>();
  ComponentRegistry::Register<DemoTriggerZone>();
  ComponentRegistry::Register<DemoController>();
}

}  // namespace engine
