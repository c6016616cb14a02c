/*
 * Builds scene nodes, attaches components to them and finds running objects by name or tag. A node
 * owns its components and children, while the current engine hears of added components and of
 * active-flag changes on live objects. The searches walk that engine's scenes, so they need one to
 * exist; construction and attaching do not.
 */
#include "platform/game_object.h"

#include "platform/engine.h"
#include "platform/transform.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) {
  // Pushed directly rather than through Attach, so the transform is components_[0] and the engine
  // gets no OnComponentAdded call for it.
  auto t = std::unique_ptr<Transform>(new Transform());
  transform_ = t.get();
  t->gameObject_ = this;
  t->type_ = &ComponentTypeOf<Transform>();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  // A prototype, or an object not in a scene, only records the flag.
  if (Engine::HasCurrent() && Engine::Current().IsLive(this)) Engine::Current().RefreshActivation(this);
}

std::string GameObject::Path() const {
  if (!parent_) return name;
  return parent_->Path() + "/" + name;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  for (const auto& c : components_)
    if (!c->destroyRequested_ && c->TypeName() == typeName) return c.get();
  return nullptr;
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.create) return nullptr;
  return Attach(type.create(), type);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  c->gameObject_ = this;
  c->type_ = &type;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  // Comes last because Awake may run inside this call and needs the component owned and typed.
  if (Engine::HasCurrent()) Engine::Current().OnComponentAdded(raw);
  return raw;
}

GameObject* GameObject::Find(std::string_view n) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject([&](GameObject& o) {
    // The walk cannot stop early, so !found keeps the first match.
    if (!found && o.activeInHierarchy() && o.name == n) found = &o;
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject([&](GameObject& o) {
    if (!found && o.activeInHierarchy() && o.tag == t) found = &o;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<GameObject*> out;
  Engine::Current().ForEachObject([&](GameObject& o) {
    if (o.activeInHierarchy() && o.tag == t) out.push_back(&o);
  });
  return out;
}

}  // namespace engine
