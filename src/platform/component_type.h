#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class Component;
class GameObject;
class Project;
using Json = nlohmann::json;

// ---- contexts the declared settings are loaded, cloned and dumped with ---------------------------

// Thrown by a setting's loader; the scene loader adds the file and the place.
struct SettingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LoadContext {
  const Project* project = nullptr;
  // An id of this file to the object or component it names; null when unknown.
  std::function<Object*(std::string_view id)> resolveId;
  // A template by name to its loaded prototype; throws SettingError when it cannot be loaded.
  std::function<GameObject*(std::string_view name)> resolveTemplate;
};

// Original → copy, for the objects and components of one cloned tree.
using CloneMap = std::unordered_map<const Object*, Object*>;

// What a setting's text names outside its own file: a picture of art/, a sound of sounds/, a layer or
// a tag of the project table. Loading takes any text; the content validator checks that it exists.
enum class NameKind : uint8_t { Sprite, Sound, Layer, Tag };

// Called with each such name a setting's value holds; `at` is the place inside the value ("[2]: ",
// empty for the value itself), in the form of the loader's messages.
using NameVisitor = std::function<void(NameKind kind, const std::string& name, const std::string& at)>;

// How a dump names an object: its path, or "template:<name>" for a part of a template.
std::string DumpName(const Object* target);

// ---- layers --------------------------------------------------------------------------------------

// A single layer chosen by name in files (for settings that name the layer to move objects to).
struct Layer {
  int value = 0;
  constexpr bool operator==(const Layer&) const = default;
};

// A set of layers, given in files as a list of names.
struct LayerMask {
  uint32_t value = 0;
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  constexpr bool operator==(const LayerMask&) const = default;
};

// ---- enumerations --------------------------------------------------------------------------------

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

// Specialise to give an enumeration names in files and dumps; without names it is a plain integer.
template <class E>
std::span<const EnumName<E>> EnumNamesOf() {
  return {};
}

// ---- method bindings -----------------------------------------------------------------------------

enum class ArgKind { None, String, Int, Float, Bool };

struct Argument {
  ArgKind kind = ArgKind::None;
  std::string text;
  int whole = 0;
  float number = 0;
  bool flag = false;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component*, const Argument&)> call;
  // The whole numbers a bound argument may carry; a method that repeats its work that many times
  // declares a bound, so a file cannot make it loop for ever.
  int minWhole = std::numeric_limits<int>::min();
  int maxWhole = std::numeric_limits<int>::max();
  // What a bound text argument names (a sound for PlayOneShot), for the content validator.
  std::optional<NameKind> argNames = std::nullopt;
};

// A method of a component bound by name in a file (button clicks, animation events).
struct MethodBinding {
  Ref<Component> target;
  std::string component;
  const MethodInfo* method = nullptr;
  Argument arg;
};

class Event {
 public:
  void Invoke() const;
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::vector<MethodBinding> bindings;

 private:
  std::vector<std::function<void()>> listeners_;  // added in code, not stored in files
};

// ---- codecs: how one setting type is read, copied and written ------------------------------------

template <class T, class = void>
struct FieldCodec;

std::string JsonTypeName(const Json& j);
[[noreturn]] void ThrowExpected(const char* what, const Json& j);
// A JSON number as a float. A number beyond float's range is refused rather than turned into an
// infinity that would reach the physics or the layout.
float FloatOf(const Json& j);

// The values a number setting may take, declared where the engine or the game needs them (sizes and
// radii above 0, drags not negative, positions inside the physics world). A file value outside is
// refused with the file and the place; code may still set anything.
struct Range {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool aboveMin = false;  // the minimum itself is not allowed
};
constexpr Range Within(double lo, double hi) {
  return {lo, hi, false};
}
constexpr Range Above(double lo, double hi) {
  return {lo, hi, true};
}
// The bounds shared by positions and sizes in files: a little inside the physics world's limits, so a
// value a file may give is one the physics takes as it is.
inline constexpr double kMaxFileCoordinate = 1e5;
inline constexpr double kMaxFileScale = 1e4;

void CheckRange(double v, const Range& r);
inline void CheckRange(const Vector2& v, const Range& r) {
  CheckRange(v.x, r);
  CheckRange(v.y, r);
}
inline void CheckRange(const Vector3& v, const Range& r) {
  CheckRange(v.x, r);
  CheckRange(v.y, r);
  CheckRange(v.z, r);
}
template <class T>
void CheckRange(const std::vector<T>& v, const Range& r) {
  for (size_t i = 0; i < v.size(); ++i) {
    try {
      CheckRange(v[i], r);
    } catch (const SettingError& e) {
      throw SettingError("[" + std::to_string(i) + "]: " + e.what());
    }
  }
}

template <>
struct FieldCodec<bool> {
  static void Load(bool& v, const Json& j, LoadContext&) {
    if (!j.is_boolean()) ThrowExpected("true or false", j);
    v = j.get<bool>();
  }
  static Json Dump(const bool& v) { return v; }
  static void Copy(bool& d, const bool& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<int> {
  static void Load(int& v, const Json& j, LoadContext&);
  static Json Dump(const int& v) { return v; }
  static void Copy(int& d, const int& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<float> {
  static void Load(float& v, const Json& j, LoadContext&) { v = FloatOf(j); }
  static Json Dump(const float& v) { return v; }
  static void Copy(float& d, const float& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static void Load(std::string& v, const Json& j, LoadContext&) {
    if (!j.is_string()) ThrowExpected("a text", j);
    v = j.get<std::string>();
  }
  static Json Dump(const std::string& v) { return v; }
  static void Copy(std::string& d, const std::string& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Vector2> {
  static void Load(Vector2& v, const Json& j, LoadContext&);
  static Json Dump(const Vector2& v) { return Json::array({v.x, v.y}); }
  static void Copy(Vector2& d, const Vector2& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Vector3> {
  static void Load(Vector3& v, const Json& j, LoadContext&);
  static Json Dump(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
  static void Copy(Vector3& d, const Vector3& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  static void Load(Color& v, const Json& j, LoadContext&);
  static Json Dump(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
  static void Copy(Color& d, const Color& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Layer> {
  static void Load(Layer& v, const Json& j, LoadContext& ctx);
  static Json Dump(const Layer& v);
  static void Copy(Layer& d, const Layer& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<LayerMask> {
  static void Load(LayerMask& v, const Json& j, LoadContext& ctx);
  static Json Dump(const LayerMask& v);
  static void Copy(LayerMask& d, const LayerMask& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Event> {
  static void Load(Event& v, const Json& j, LoadContext& ctx);
  static Json Dump(const Event& v);
  static void Copy(Event& d, const Event& s, const CloneMap& map);
  static void VisitNames(const Event& v, const NameVisitor& visit, const std::string& at);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Load(E& v, const Json& j, LoadContext&) {
    if (j.is_number_integer()) {
      long long x = j.get<long long>();
      auto names = EnumNamesOf<E>();
      if (names.empty()) {
        v = static_cast<E>(x);
        return;
      }
      // A number that names no value would reach switches that have no case for it.
      for (const auto& n : names)
        if (static_cast<long long>(n.value) == x) {
          v = n.value;
          return;
        }
      throw SettingError("unknown value " + std::to_string(x));
    }
    if (j.is_string()) {
      for (const auto& n : EnumNamesOf<E>())
        if (n.name == j.get<std::string>()) {
          v = n.value;
          return;
        }
      throw SettingError("unknown value \"" + j.get<std::string>() + "\"");
    }
    ThrowExpected("a whole number or a value name", j);
  }
  static Json Dump(const E& v) {
    for (const auto& n : EnumNamesOf<E>())
      if (n.value == v) return std::string(n.name);
    return static_cast<long long>(v);
  }
  static void Copy(E& d, const E& s, const CloneMap&) { d = s; }
};

// References: {"ref": "<id>"} names an object or component of the same file, {"template": "<name>"}
// a template's root; null is allowed. A component reference given an object takes that object's
// first component of the type.
Object* LoadReferenceTarget(const Json& j, LoadContext& ctx, bool wantObject,
                            const std::function<Object*(Object*)>& narrow);
Object* RemapReference(Object* target, const CloneMap& map);
GameObject* ObjectOf(Object* o);
// The same, seen as an Object (usable where GameObject is not yet complete).
Object* ObjectOfAsObject(Object* o);

template <class T>
struct FieldCodec<Ref<T>> {
  static void Load(Ref<T>& v, const Json& j, LoadContext& ctx) {
    constexpr bool wantObject = std::is_same_v<T, GameObject>;
    Object* o = LoadReferenceTarget(j, ctx, wantObject, [](auto* x) -> Object* {
      if constexpr (std::is_same_v<T, GameObject>) {
        return ObjectOfAsObject(x);
      } else {
        if (auto* t = dynamic_cast<T*>(x)) return t;
        if (auto* go = dynamic_cast<GameObject*>(x)) return NarrowToComponent<T>(go);
        return nullptr;
      }
    });
    v = Ref<T>(static_cast<T*>(o));
  }
  template <class U>
  static Object* NarrowToComponent(GameObject* go);
  static Json Dump(const Ref<T>& v) {
    T* t = v.Get();
    return t ? Json(DumpName(t)) : Json(nullptr);
  }
  static void Copy(Ref<T>& d, const Ref<T>& s, const CloneMap& map) {
    d = Ref<T>(static_cast<T*>(RemapReference(s.Get(), map)));
  }
};

// Whether a setting type's values can name things outside the file (sprites, bound sounds).
template <class F>
concept HasNames = requires(const F& v, const NameVisitor& visit, const std::string& at) {
  FieldCodec<F>::VisitNames(v, visit, at);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void VisitNames(const std::vector<T>& v, const NameVisitor& visit,
                         const std::string& at) requires HasNames<T> {
    for (size_t i = 0; i < v.size(); ++i)
      FieldCodec<T>::VisitNames(v[i], visit, at + "[" + std::to_string(i) + "]: ");
  }
  static void Load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) ThrowExpected("a list", j);
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::Load(v[i], j[i], ctx);
      } catch (const SettingError& e) {
        throw SettingError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  }
  static Json Dump(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(FieldCodec<T>::Dump(x));
    return out;
  }
  static void Copy(std::vector<T>& d, const std::vector<T>& s, const CloneMap& map) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(d[i], s[i], map);
  }
};

// ---- declarations --------------------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<void(void* self, const Json&, LoadContext&)> load;
  std::function<Json(const void* self)> dump;
  std::function<void(void* dst, const void* src, const CloneMap&)> copy;
  // Visits the names the value holds of things outside the file; empty for settings that hold none.
  std::function<void(const void* self, const NameVisitor&)> names;
};

template <class T>
class Declaration;

template <class T>
concept Declared = requires(Declaration<T>& d) {
  T::Declare(d);
};

// The settings of a plain record type (a value inside a component, or a resource record).
struct RecordType {
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view name) const;
};

template <class T>
class Declaration {
 public:
  explicit Declaration(std::vector<FieldInfo>& fields, std::vector<MethodInfo>* methods)
      : fields_(fields), methods_(methods) {}

  // A setting: the member's current value is its default.
  template <class F, class C>
  Declaration& Field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the declared type");
    F T::*m = member;
    FieldInfo info;
    info.name = name;
    info.load = [m](void* self, const Json& j, LoadContext& ctx) {
      FieldCodec<F>::Load(static_cast<T*>(self)->*m, j, ctx);
    };
    info.dump = [m](const void* self) { return FieldCodec<F>::Dump(static_cast<const T*>(self)->*m); };
    info.copy = [m](void* d, const void* s, const CloneMap& map) {
      FieldCodec<F>::Copy(static_cast<T*>(d)->*m, static_cast<const T*>(s)->*m, map);
    };
    if constexpr (HasNames<F>)
      info.names = [m](const void* self, const NameVisitor& visit) {
        FieldCodec<F>::VisitNames(static_cast<const T*>(self)->*m, visit, {});
      };
    fields_.push_back(std::move(info));
    return *this;
  }

  // A text setting (or list of texts) that names a sound, a layer or a tag; empty texts name nothing
  // for sounds, and a layer or tag must always exist.
  template <class F, class C>
  Declaration& Field(std::string name, F C::*member, NameKind kind) {
    static_assert(std::is_same_v<F, std::string> || std::is_same_v<F, std::vector<std::string>>,
                  "only texts name things");
    Field(std::move(name), member);
    F T::*m = member;
    fields_.back().names = [m, kind](const void* self, const NameVisitor& visit) {
      const F& value = static_cast<const T*>(self)->*m;
      if constexpr (std::is_same_v<F, std::string>) {
        visit(kind, value, {});
      } else {
        for (size_t i = 0; i < value.size(); ++i) visit(kind, value[i], "[" + std::to_string(i) + "]: ");
      }
    };
    return *this;
  }

  // A number setting (or a vector or list of numbers) whose file values must lie in `range`.
  template <class F, class C>
  Declaration& Field(std::string name, F C::*member, Range range) {
    Field(std::move(name), member);
    F T::*m = member;
    fields_.back().load = [m, range](void* self, const Json& j, LoadContext& ctx) {
      F value{};
      FieldCodec<F>::Load(value, j, ctx);
      CheckRange(value, range);
      static_cast<T*>(self)->*m = std::move(value);
    };
    return *this;
  }

  // A method that files may bind by name (clicks, animation events, Invoke).
  template <class C>
  Declaration& Method(std::string name, void (C::*method)()) {
    return AddMethod<C>(std::move(name), ArgKind::None, [method](C* c, const Argument&) { (c->*method)(); });
  }
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(int)) {
    return AddMethod<C>(std::move(name), ArgKind::Int,
                        [method](C* c, const Argument& a) { (c->*method)(a.whole); });
  }
  // An int method whose bound argument must lie in [minWhole, maxWhole] (a repeat count).
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(int), int minWhole, int maxWhole) {
    Method(std::move(name), method);
    methods_->back().minWhole = minWhole;
    methods_->back().maxWhole = maxWhole;
    return *this;
  }
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(float)) {
    return AddMethod<C>(std::move(name), ArgKind::Float,
                        [method](C* c, const Argument& a) { (c->*method)(a.number); });
  }
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(bool)) {
    return AddMethod<C>(std::move(name), ArgKind::Bool,
                        [method](C* c, const Argument& a) { (c->*method)(a.flag); });
  }
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(std::string)) {
    return AddMethod<C>(std::move(name), ArgKind::String,
                        [method](C* c, const Argument& a) { (c->*method)(a.text); });
  }
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(const std::string&)) {
    return AddMethod<C>(std::move(name), ArgKind::String,
                        [method](C* c, const Argument& a) { (c->*method)(a.text); });
  }
  // A text method whose bound argument names a sound, a layer or a tag.
  template <class C>
  Declaration& Method(std::string name, void (C::*method)(const std::string&), NameKind argNames) {
    Method(std::move(name), method);
    methods_->back().argNames = argNames;
    return *this;
  }

 private:
  template <class C, class Fn>
  Declaration& AddMethod(std::string name, ArgKind kind, Fn fn) {
    static_assert(std::is_base_of_v<C, T>);
    if (!methods_) throw std::logic_error("records have no methods");
    methods_->push_back(MethodInfo{std::move(name), kind, [fn](Component* c, const Argument& a) {
                                     fn(static_cast<C*>(static_cast<T*>(c)), a);
                                   }});
    return *this;
  }

  std::vector<FieldInfo>& fields_;
  std::vector<MethodInfo>* methods_;
};

template <class T>
const RecordType& RecordTypeOf() {
  static const RecordType type = [] {
    RecordType t;
    Declaration<T> d(t.fields, nullptr);
    T::Declare(d);
    return t;
  }();
  return type;
}

// A record inside a component: a JSON object of its declared settings.
template <class T>
struct FieldCodec<T, std::enable_if_t<Declared<T> && !std::is_base_of_v<Component, T>>> {
  static void Load(T& v, const Json& j, LoadContext& ctx);
  static void VisitNames(const T& v, const NameVisitor& visit, const std::string& at) {
    for (const auto& f : RecordTypeOf<T>().fields)
      if (f.names)
        f.names(&v, [&](NameKind kind, const std::string& name, const std::string& inner) {
          visit(kind, name, at + f.name + ": " + inner);
        });
  }
  static Json Dump(const T& v) {
    Json out = Json::object();
    for (const auto& f : RecordTypeOf<T>().fields) out[f.name] = f.dump(&v);
    return out;
  }
  static void Copy(T& d, const T& s, const CloneMap& map) {
    for (const auto& f : RecordTypeOf<T>().fields) f.copy(&d, &s, map);
  }
};

// Loads the members of `j` into a record's fields, refusing unknown names.
void LoadRecordFields(const std::vector<FieldInfo>& fields, void* self, const Json& j, LoadContext& ctx);

template <class T>
void FieldCodec<T, std::enable_if_t<Declared<T> && !std::is_base_of_v<Component, T>>>::Load(
    T& v, const Json& j, LoadContext& ctx) {
  LoadRecordFields(RecordTypeOf<T>().fields, &v, j, ctx);
}

// ---- component types -----------------------------------------------------------------------------

std::string ShortTypeName(const std::type_info& info);

// The per-frame hooks and the pause hook a type overrides. The engine runs each hook only for types
// that have one of their own, so thousands of components with nothing to do each frame cost nothing.
enum HookBits : uint8_t {
  kFixedUpdateHook = 1,
  kUpdateHook = 2,
  kLateUpdateHook = 4,
  kApplicationPauseHook = 8,
  kAllHooks = 15
};

struct ComponentType {
  std::string name;
  uint8_t hooks = kAllHooks;
  std::type_index index = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<void*(Component*)> self;
  std::function<const void*(const Component*)> constSelf;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

template <class T>
const ComponentType& ComponentTypeOf() {
  static const ComponentType type = [] {
    ComponentType t;
    t.name = ShortTypeName(typeid(T));
    t.index = typeid(T);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    t.constSelf = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
    // A hook inherited unchanged from Component keeps Component's member type; any class between
    // T and Component that overrides it gives its own.
    using Hook = void (Component::*)();
    using PauseHook = void (Component::*)(bool);
    t.hooks = static_cast<uint8_t>(
        (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? 0 : kFixedUpdateHook) |
        (std::is_same_v<decltype(&T::Update), Hook> ? 0 : kUpdateHook) |
        (std::is_same_v<decltype(&T::LateUpdate), Hook> ? 0 : kLateUpdateHook) |
        (std::is_same_v<decltype(&T::OnApplicationPause), PauseHook> ? 0 : kApplicationPauseHook));
    if constexpr (Declared<T>) {
      Declaration<T> d(t.fields, &t.methods);
      T::Declare(d);
    }
    return t;
  }();
  return type;
}

// Component types by the name files use. The game registers its types once at start.
class ComponentRegistry {
 public:
  template <class T>
  static void Register() {
    Add(ComponentTypeOf<T>());
  }
  static void Add(const ComponentType& type);
  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index index);
  static std::vector<std::string> Names();
};

}  // namespace engine

#include "platform/game_object.h"

namespace engine {
template <class T>
template <class U>
Object* FieldCodec<Ref<T>>::NarrowToComponent(GameObject* go) {
  return go->GetComponent<U>();
}
}  // namespace engine
