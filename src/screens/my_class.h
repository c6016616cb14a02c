#pragma once

#include "platform/engine.h"

namespace goo {

// Small scene-object utilities for scene bindings and future callers; nothing in the game uses them.
class MyClass {
 public:
  static void ObjectState(engine::GameObject* obj, bool state);
  // Kept with an empty body: callers that want the delay use ObjectStateDelay, which has to be run
  // by a component as a coroutine.
  static void ObjectState(engine::GameObject* obj, bool state, float delay);
  // Waits `delay` seconds of game time, then sets the object's active flag (nothing if it is gone).
  static engine::Coroutine ObjectStateDelay(engine::Ref<engine::GameObject> obj, bool state, float delay);
};

}  // namespace goo
