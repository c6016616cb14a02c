#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

// A slot in the object table plus the generation it was issued with. Slot 0 is never issued, so a
// default id is the null id; once the object is freed its slot's generation moves on and every id
// taken from it resolves to null, also after the slot is reused.
struct ObjectId {
  uint32_t slot = 0;
  uint32_t generation = 0;
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr bool IsNull() const { return slot == 0; }
};

// Base of everything a weak reference can point at (game objects and components).
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectId instanceId() const { return id_; }

  // Resolves an id to the live object, or null once it has been freed.
  static Object* Resolve(ObjectId id);
  // Slots in use, for tests and leak checks.
  static size_t LiveCount();

 protected:
  Object();

 private:
  ObjectId id_;
};

// A weak reference: reads as null once the target has been destroyed (by Destroy or with its scene).
// It never keeps the target alive and never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: null converts implicitly, as a pointer would
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->instanceId() : ObjectId{}) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}  // NOLINT

  // The id was taken from a T, and a live object at that id with that generation is that same T.
  T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }  // NOLINT: lets a Ref be passed where a pointer is taken

  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  ObjectId id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  ObjectId id_;
};

}  // namespace engine
