#include "screens/my_class.h"

#include <cmath>

namespace goo {

void MyClass::ObjectState(engine::GameObject* obj, bool state) {
  if (obj) obj->SetActive(state);
}

void MyClass::ObjectState(engine::GameObject*, bool, float) {}

engine::Coroutine MyClass::ObjectStateDelay(engine::Ref<engine::GameObject> obj, bool state, float delay) {
  // A delay that is not a number would never come due; treat it as no delay.
  co_await engine::WaitForSeconds(std::isfinite(delay) ? delay : 0);
  if (engine::GameObject* o = obj.Get()) o->SetActive(state);
}

}  // namespace goo
