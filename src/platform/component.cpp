/*
 * Gives a component its view of the object it sits on and passes its timed work to the current
 * engine's scheduler, with the component itself as the key for stopping and cancelling. The
 * accessors cope with a missing object or type, but the scheduler calls need a current engine.
 * Named calls are looked up in the component's type and then take the same path as calls of any
 * callable.
 */
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/services/log.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  // Static because a reference is returned: it must outlive the call.
  static const std::string none;
  return gameObject_ ? gameObject_->name : none;
}

const std::string& Component::TypeName() const {
  static const std::string unknown = "Component";
  return type_ ? type_->name : unknown;
}

void Component::SetEnabled(bool value) {
  // Setting the same value again ends here, so the engine is told of real changes only.
  if (enabled_ == value) return;
  if (Engine::HasCurrent())
    Engine::Current().SetComponentEnabled(this, value);
  else
    enabled_ = value;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

CoroutineHandle Component::StartCoroutine(Coroutine coroutine) {
  // Only the object's state counts here: a disabled component on an active object may still start
  // coroutines.
  if (!gameObject_ || !gameObject_->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" + name() + "' is inactive");
    return {};
  }
  return Engine::Current().scheduler().Start(this, std::move(coroutine));
}

void Component::StopCoroutine(CoroutineHandle handle) {
  if (handle) Engine::Current().scheduler().Stop(handle.id());
}

void Component::StopAllCoroutines() { Engine::Current().scheduler().StopAll(this); }

void Component::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, -1); }

void Component::InvokeRepeating(std::string_view method, float first, float interval) {
  const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr;
  // The call below passes an empty Argument, so a method that expects one is refused like an
  // unknown name.
  if (!m || m->arg != ArgKind::None) {
    Log::Error("Trying to Invoke method: " + TypeName() + "." + std::string(method) + " couldn't be called.");
    return;
  }
  // The call is owned by this component's scheduler records and freed with it.
  auto call = [this, m] { m->call(this, Argument{}); };
  InvokeCall(std::string(method), std::move(call), first, interval);
}

void Component::InvokeCall(std::string name, std::function<void()> call, float delay, float interval) {
  Engine::Current().scheduler().Invoke(this, std::move(name), std::move(call), delay, interval);
}

void Component::CancelInvoke(std::string_view method) { Engine::Current().scheduler().CancelInvoke(this, method); }

bool Component::IsInvoking(std::string_view method) const {
  return Engine::Current().scheduler().IsInvoking(this, method);
}

}  // namespace engine
