/*
 * Switches a game object on or off, with each action going through one lookup that picks the
 * object and logs an error naming the action when there is none to act on.
 */
#include "platform/ui/object_activator.h"

#include "platform/services/log.h"

namespace engine {

GameObject* ObjectActivator::Target() const {
  // A null id means no target was set; an id that is set but no longer resolves falls through and
  // gives null.
  if (target.id().IsNull()) return gameObject();
  return target.Get();
}

namespace {

GameObject* TargetOrLog(const ObjectActivator& a, const char* method) {
  GameObject* o = a.Target();
  if (!o)
    Log::Error("ObjectActivator." + std::string(method) + " on '" + a.gameObject()->name +
               "': its target no longer exists");
  return o;
}

}  // namespace

void ObjectActivator::Activate() {
  if (GameObject* o = TargetOrLog(*this, "Activate")) o->SetActive(true);
}

void ObjectActivator::Deactivate() {
  if (GameObject* o = TargetOrLog(*this, "Deactivate")) o->SetActive(false);
}

void ObjectActivator::Toggle() {
  if (GameObject* o = TargetOrLog(*this, "Toggle")) o->SetActive(!o->activeSelf());
}

}  // namespace engine
