#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

namespace engine {

class Transform;
class Scene;
struct ComponentType;

// A node of a scene: name, tag, layer, active flag, components and children, all owned by it.
// Create objects through CreateGameObject or Instantiate; the scene (or parent) owns them.
class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Names from the root down, joined by "/": how dumps and scripts name an object.
  std::string Path() const;
  bool isPrototype() const { return isPrototype_; }
  // For the root of a loaded template, the template's name.
  const std::string& templateName() const { return templateName_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // A component by its file name ("GameData"), or null.
  Component* GetComponent(std::string_view typeName) const;

  // Adds a component; on an active object its Awake and OnEnable run before this returns.
  template <class T>
  T* AddComponent();
  Component* AddComponent(const ComponentType& type);

  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneLoader;
  friend class SceneBuilder;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || activeInHierarchy_) {
      auto mine = GetComponents<T>();
      out.insert(out.end(), mine.begin(), mine.end());
    }
    for (const auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }
  Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // true only once the engine runs the object
  bool destroyRequested_ = false;
  bool dontDestroyOnLoad_ = false;
  bool isPrototype_ = false;  // part of a loaded template: never runs, only cloned
  std::string templateName_;
};

}  // namespace engine

#include "platform/component_type.h"

namespace engine {
template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(AddComponent(ComponentTypeOf<T>()));
}
}  // namespace engine
