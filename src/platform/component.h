#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/coroutine.h"
#include "platform/object.h"

namespace engine {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;
struct ComponentType;
class Engine;

// Base of every behaviour on a game object. Hooks are virtual with empty bodies; the engine calls
// them through its own non-virtual entry points, so an override never calls the base class.
// Hooks must be declared public in derived classes (the engine reads them by address).
class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // The name the component has in scene files.
  const std::string& TypeName() const;
  const ComponentType* type() const { return type_; }

  // Timed behaviour. Coroutines stop when the object is deactivated or the component destroyed;
  // delayed calls go on while the object is inactive and end with the component.
  CoroutineHandle StartCoroutine(Coroutine coroutine);
  void StopCoroutine(CoroutineHandle handle);
  void StopAllCoroutines();
  // A delayed call of a method bound by name in the component's declaration.
  void Invoke(std::string_view method, float delay);
  void InvokeRepeating(std::string_view method, float first, float interval);
  // A delayed call of any callable; `name` lets it be cancelled or tested by CancelInvoke/IsInvoking.
  void InvokeCall(std::string name, std::function<void()> call, float delay, float interval = -1);
  void CancelInvoke(std::string_view method = {});
  bool IsInvoking(std::string_view method = {}) const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  // The application was sent to the background (true) or came back (false); no frames run between
  // the two, however long the player was away.
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Engine use: a component whose fields follow other objects lazily (a line between two moving
  // balls works its points out only when they are read) brings them up to date before the fields
  // are read directly, by a state dump or a copy.
  virtual void CatchUp() {}

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scheduler;
  friend struct ComponentType;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet answered it
  bool startQueued_ = false;     // in the engine's list of components whose Start is due
  bool scheduled_ = false;       // has ever started a coroutine or a delayed call: it may own records
  bool destroyRequested_ = false;
  bool registered_ = false;   // in the engine's run list
  size_t runIndex_ = 0;       // its place there while registered
  size_t hookIndex_[4] = {};  // its place in the engine's list of each listed hook it has
};

}  // namespace engine
