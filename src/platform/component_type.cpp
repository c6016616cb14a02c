/*
 * Turns JSON settings into typed values and back, and keeps the table of component types by name
 * and by C++ type. A record's keys are matched to its fields, and each field's codec checks and
 * stores its value. A bad value throws SettingError, and each level it passes through puts its key
 * or list index in front, so the message ends up naming the path to the fault. References are
 * resolved through the callbacks in LoadContext, and event bindings are tied to methods of the
 * target's registered type while loading.
 */
#include "platform/component_type.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/engine.h"
#include "platform/json_file.h"
#include "platform/services/log.h"

namespace engine {

// The wording is for people who edit the files, as it ends up in the "expected ..., got ..."
// messages.
std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "true/false";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::number_float:
      return "a number with a fraction";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "a whole number";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

// Always throws, so callers use it as a guard and go on without a return.
void ThrowExpected(const char* what, const Json& j) {
  throw SettingError(std::string("expected ") + what + ", got " + JsonTypeName(j));
}

float FloatOf(const Json& j) {
  if (!j.is_number()) ThrowExpected("a number", j);
  double d = j.get<double>();
  // Negated so that NaN, which fails every comparison, is refused too. The test comes before the
  // cast because converting a double beyond float's range is undefined.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    throw SettingError("number out of range: " + QuoteJson(j));
  return static_cast<float>(d);
}

namespace {
std::string RangeNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

void CheckRange(double v, const Range& r) {
  // Both tests are built so that NaN fails them: it counts as low and is refused.
  bool low = r.aboveMin ? !(v > r.min) : !(v >= r.min);
  if (!low && v <= r.max) return;
  std::string want;
  // An infinite bound is left out of the message. With min 0, aboveMin set and no maximum, a value
  // of 0 gives "must be above 0, got 0".
  if (r.min == -std::numeric_limits<double>::infinity())
    want = "at most " + RangeNumber(r.max);
  else if (r.max == std::numeric_limits<double>::infinity())
    want = (r.aboveMin ? "above " : "at least ") + RangeNumber(r.min);
  else
    want = (r.aboveMin ? "above " + RangeNumber(r.min) + " and at most "
                       : "from " + RangeNumber(r.min) + " to ") +
           RangeNumber(r.max);
  throw SettingError("must be " + want + ", got " + RangeNumber(v));
}

void FieldCodec<int>::Load(int& v, const Json& j, LoadContext&) {
  // The JSON type decides, not the value: 3.0 is stored as a fraction and is refused even though
  // it is whole.
  if (!j.is_number_integer()) ThrowExpected("a whole number", j);
  long long x = j.get<long long>();
  if (x < INT32_MIN || x > INT32_MAX) throw SettingError("whole number out of range: " + QuoteJson(j));
  v = static_cast<int>(x);
}

namespace {
bool AllNumbers(const Json& j, size_t n) {
  // The exact length matters: callers tell a 2-number form from a 3-number one, or 3 from 4, by
  // which call succeeds.
  if (!j.is_array() || j.size() != n) return false;
  for (const auto& x : j)
    if (!x.is_number()) return false;
  return true;
}
}  // namespace

void FieldCodec<Vector2>::Load(Vector2& v, const Json& j, LoadContext&) {
  if (!AllNumbers(j, 2)) ThrowExpected("a list of 2 numbers", j);
  v = {FloatOf(j[0]), FloatOf(j[1])};
}

void FieldCodec<Vector3>::Load(Vector3& v, const Json& j, LoadContext&) {
  // The short form leaves out z, which becomes 0 whatever v held before.
  if (AllNumbers(j, 2)) {
    v = {FloatOf(j[0]), FloatOf(j[1]), 0};
    return;
  }
  if (!AllNumbers(j, 3)) ThrowExpected("a list of 2 or 3 numbers", j);
  v = {FloatOf(j[0]), FloatOf(j[1]), FloatOf(j[2])};
}

void FieldCodec<Color>::Load(Color& v, const Json& j, LoadContext&) {
  // Without a fourth number the colour is opaque. Components are not limited to 0..1 here, only to
  // what a float holds.
  if (AllNumbers(j, 3)) {
    v = {FloatOf(j[0]), FloatOf(j[1]), FloatOf(j[2]), 1};
    return;
  }
  if (AllNumbers(j, 4)) {
    v = {FloatOf(j[0]), FloatOf(j[1]), FloatOf(j[2]), FloatOf(j[3])};
    return;
  }
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    std::string s = j.get<std::string>();
    // Reads two hex digits as 0..1: "#ff8000" gives 1, 128/255 (about 0.502) and 0. It is called
    // only after the digits and the length have been checked, since stoi throws its own exception
    // on text that is no number.
    auto hex = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
    bool digits = s.size() > 1 && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (s[0] == '#' && digits && (s.size() == 7 || s.size() == 9)) {
      v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
      return;
    }
  }
  ThrowExpected("a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"", j);
}

void FieldCodec<Layer>::Load(Layer& v, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) ThrowExpected("a layer name", j);
  // Without a project there is nothing to look names up in, so every name counts as unknown.
  int l = ctx.project ? ctx.project->NameToLayer(j.get<std::string>()) : -1;
  if (l < 0) throw SettingError("unknown layer " + QuoteJson(j));
  v.value = l;
}

Json FieldCodec<Layer>::Dump(const Layer& v) {
  if (Engine::HasCurrent()) return Engine::Current().project().LayerToName(v.value);
  return v.value;
}

void FieldCodec<LayerMask>::Load(LayerMask& v, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) ThrowExpected("a list of layer names", j);
  // Cleared first, so the list replaces the old mask instead of adding to it; an empty list gives
  // a mask with no layers.
  v.value = 0;
  for (const auto& n : j) {
    if (!n.is_string()) ThrowExpected("a list of layer names", j);
    int l = ctx.project ? ctx.project->NameToLayer(n.get<std::string>()) : -1;
    if (l < 0) throw SettingError("unknown layer " + QuoteJson(n));
    // One bit per layer: layers 3 and 5 give 8 | 32 = 40, and naming a layer twice changes
    // nothing.
    v.value |= 1u << l;
  }
}

Json FieldCodec<LayerMask>::Dump(const LayerMask& v) {
  Json out = Json::array();
  for (int i = 0; i < 32; ++i)
    if (v.Contains(i)) {
      // Names come from the current engine's project; with no engine the bare layer number is
      // written instead.
      if (Engine::HasCurrent())
        out.push_back(Engine::Current().project().LayerToName(i));
      else
        out.push_back(i);
    }
  return out;
}

// An object stands for itself and a component for the object it sits on. The result is null for
// null, for a component without an object and for any other kind of Object.
GameObject* ObjectOf(Object* o) {
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(o)) return go;
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
  return nullptr;
}

// Has the Object* to Object* shape that LoadReferenceTarget expects of its narrow argument.
Object* ObjectOfAsObject(Object* o) {
  return ObjectOf(o);
}

std::string DumpName(const Object* target) {
  GameObject* go = ObjectOf(const_cast<Object*>(target));
  if (!go) return {};
  if (go->isPrototype()) {
    // A prototype is named after its template, so the topmost parent has to be found first.
    const GameObject* root = go;
    while (root->parent()) root = root->parent();
    std::string path = go->Path();
    // The root's own name is cut from the front of the path and the template's name takes its
    // place. A root "Ball" of template "Basic" with the path "Ball/Eye" gives
    // "template:Basic/Eye".
    std::string inside = path.substr(root->name.size());
    return "template:" + root->templateName() + inside;
  }
  return go->Path();
}

// The resolver finds the target by id or template name, then narrow turns it into what the field
// can hold, or into null if it cannot. wantObject changes only the wording of the error.
Object* LoadReferenceTarget(const Json& j, LoadContext& ctx, bool wantObject,
                            const std::function<Object*(Object*)>& narrow) {
  if (j.is_null()) return nullptr;
  // Exactly one member is allowed, so begin() below is sure to be the "ref" or "template" entry.
  if (!j.is_object() || j.size() != 1 || !(j.contains("ref") || j.contains("template")) ||
      !j.begin()->is_string())
    ThrowExpected("a reference: {\"ref\": \"<id>\"}, {\"template\": \"<name>\"} or null", j);
  Object* target = nullptr;
  std::string key = j.contains("ref") ? "ref" : "template";
  std::string name = j.begin()->get<std::string>();
  if (key == "ref") {
    target = ctx.resolveId ? ctx.resolveId(name) : nullptr;
    if (!target) throw SettingError("dangling reference: no object or component has the id \"" + name + "\"");
  } else {
    if (!ctx.resolveTemplate) throw SettingError("templates cannot be referenced here");
    target = ctx.resolveTemplate(name);
  }
  Object* narrowed = narrow(target);
  if (!narrowed)
    throw SettingError(std::string("\"") + name + "\" is not " +
                       (wantObject ? "an object" : "a component of the right type") +
                       " (nor an object holding one)");
  return narrowed;
}

// A reference to something inside the copied set moves to its copy; one that leads outside keeps
// pointing at the original target.
Object* RemapReference(Object* target, const CloneMap& map) {
  if (!target) return nullptr;
  auto it = map.find(target);
  return it == map.end() ? target : it->second;
}

// ---- events ----------------------------------------------------------------------------------------

void Event::Invoke() const {
  // Bindings from files run first, in their listed order, and listeners added in code after them.
  for (const MethodBinding& b : bindings) {
    Component* c = b.target.Get();
    if (!c || !b.method) continue;  // the target went with its scene: nothing to call
    b.method->call(c, b.arg);
  }
  // Copy: a listener may add or remove listeners.
  auto listeners = listeners_;
  for (const auto& l : listeners) l();
}

void FieldCodec<Event>::Load(Event& v, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) ThrowExpected("a list of method bindings", j);
  // Bindings are appended as they pass their checks, so after an error the event holds those
  // before the bad one and none of its old ones.
  v.bindings.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& b = j[i];
    std::string at = "[" + std::to_string(i) + "]: ";
    if (!b.is_object() || !b.contains("target") || !b.contains("method") || !b["method"].is_string())
      throw SettingError(at + "a binding needs \"target\" and \"method\"");
    for (const auto& [key, value] : b.items())
      if (key != "target" && key != "component" && key != "method" && key != "arg")
        throw SettingError(at + "unknown member \"" + key + "\" of a binding");
    std::string componentName =
        b.contains("component") && b["component"].is_string() ? b["component"].get<std::string>() : "";
    Object* target = nullptr;
    try {
      // The identity function lets both objects and components through; which of the two it is
      // gets sorted out below.
      target = LoadReferenceTarget(b["target"], ctx, false, [](Object* x) { return x; });
    } catch (const SettingError& e) {
      throw SettingError(at + e.what());
    }
    Component* c = dynamic_cast<Component*>(target);
    if (!c) {
      // A null target also arrives here and is refused by one of the two errors below, as it has
      // no object to search for a component.
      GameObject* go = ObjectOf(target);
      if (componentName.empty()) throw SettingError(at + "a binding to an object needs \"component\"");
      c = go ? go->GetComponent(componentName) : nullptr;
      if (!c) throw SettingError(at + "the target has no component \"" + componentName + "\"");
    }
    std::string methodName = b["method"].get<std::string>();
    // The method is looked up once, at load time, so a misspelt name is reported with the file and
    // Invoke needs no search.
    const MethodInfo* m = c->type() ? c->type()->FindMethod(methodName) : nullptr;
    if (!m)
      throw SettingError(at + c->TypeName() + " has no method \"" + methodName + "\" that files may call");
    MethodBinding mb;
    mb.target = Ref<Component>(c);
    mb.component = c->TypeName();
    mb.method = m;
    mb.arg.kind = m->arg;
    const Json* arg = b.contains("arg") ? &b["arg"] : nullptr;
    if (m->arg == ArgKind::None) {
      if (arg) throw SettingError(at + c->TypeName() + "." + methodName + " takes no argument");
    } else {
      if (!arg) throw SettingError(at + c->TypeName() + "." + methodName + " needs an argument");
      bool ok = false;
      switch (m->arg) {
        case ArgKind::String:
          ok = arg->is_string();
          if (ok) mb.arg.text = arg->get<std::string>();
          break;
        case ArgKind::Int: {
          ok = arg->is_number_integer();
          if (!ok) break;
          // Read wide, so a huge number is refused rather than wrapped into some other count.
          bool huge = arg->is_number_unsigned() && arg->get<uint64_t>() > uint64_t(INT64_MAX);
          int64_t whole = huge ? INT64_MAX : arg->get<int64_t>();
          if (whole < m->minWhole || whole > m->maxWhole)
            throw SettingError(at + "argument of " + c->TypeName() + "." + methodName + " must be from " +
                               std::to_string(m->minWhole) + " to " + std::to_string(m->maxWhole) + ", got " +
                               arg->dump());
          mb.arg.whole = static_cast<int>(whole);
          break;
        }
        case ArgKind::Float:
          // Any JSON number will do, so a whole 2 is accepted for a Float argument, while an Int
          // argument refuses 2.0.
          ok = arg->is_number();
          if (ok) mb.arg.number = FloatOf(*arg);
          break;
        case ArgKind::Bool:
          ok = arg->is_boolean();
          if (ok) mb.arg.flag = arg->get<bool>();
          break;
        case ArgKind::None:
          break;
      }
      if (!ok)
        throw SettingError(at + "argument of " + c->TypeName() + "." + methodName + " has the wrong type");
    }
    v.bindings.push_back(std::move(mb));
  }
}

Json FieldCodec<Event>::Dump(const Event& v) {
  Json out = Json::array();
  for (const auto& b : v.bindings) {
    // A target that has gone is written as null, and the component name stored at load time still
    // tells what the binding was for.
    Json x = {{"target", b.target ? Json(DumpName(b.target.Get())) : Json(nullptr)},
              {"component", b.component},
              {"method", b.method ? b.method->name : ""}};
    switch (b.arg.kind) {
      case ArgKind::String:
        x["arg"] = b.arg.text;
        break;
      case ArgKind::Int:
        x["arg"] = b.arg.whole;
        break;
      case ArgKind::Float:
        x["arg"] = b.arg.number;
        break;
      case ArgKind::Bool:
        x["arg"] = b.arg.flag;
        break;
      case ArgKind::None:
        break;
    }
    out.push_back(std::move(x));
  }
  return out;
}

void FieldCodec<Event>::VisitNames(const Event& v, const NameVisitor& visit, const std::string& at) {
  for (size_t i = 0; i < v.bindings.size(); ++i) {
    const MethodBinding& b = v.bindings[i];
    // Only text arguments of methods that declare argNames are names to be visited. The place is
    // built with the same index prefix that Load puts in its errors, such as "[0]: ".
    if (b.method && b.method->argNames && b.arg.kind == ArgKind::String)
      visit(*b.method->argNames, b.arg.text, at + "[" + std::to_string(i) + "]: \"arg\": ");
  }
}

void FieldCodec<Event>::Copy(Event& d, const Event& s, const CloneMap& map) {
  // Only the bindings are copied; listeners added in code stay with the source, and d keeps its
  // own. The cast below relies on the map pairing each component with a component.
  d.bindings = s.bindings;
  for (auto& b : d.bindings)
    b.target = Ref<Component>(static_cast<Component*>(RemapReference(b.target.Get(), map)));
}

// ---- records and types -------------------------------------------------------------------------------

namespace {
const FieldInfo* FindFieldIn(const std::vector<FieldInfo>& fields, std::string_view n) {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
}  // namespace

// Only the keys present in the JSON are loaded; a field that is not mentioned keeps the value it
// already has.
void LoadRecordFields(const std::vector<FieldInfo>& fields, void* self, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) ThrowExpected("an object of settings", j);
  for (const auto& [key, value] : j.items()) {
    const FieldInfo* f = FindFieldIn(fields, key);
    if (!f) throw SettingError("unknown setting \"" + key + "\"");
    try {
      f->load(self, value, ctx);
    } catch (const SettingError& e) {
      // Nested records add their keys from the inside out: a bad "x" inside "size" reads "size: x:
      // expected a number, ...".
      throw SettingError(key + ": " + e.what());
    }
  }
}

const FieldInfo* RecordType::FindField(std::string_view n) const {
  return FindFieldIn(fields, n);
}

const FieldInfo* ComponentType::FindField(std::string_view n) const {
  return FindFieldIn(fields, n);
}

// The pointer leads into the methods list itself, and event bindings and delayed calls hold on to
// it, so the list must not grow or move once it is in use.
const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  // The demangled text is allocated with malloc and belongs to the caller, hence the free below,
  // which also accepts the null of a failed call. In that case the raw name is used.
  char* d = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string full = status == 0 && d ? d : info.name();
  std::free(d);
  // Drop namespaces, keep the class's own name.
  size_t angle = full.find('<');
  // The search ends at the first "<", so a "::" inside template arguments is not taken for the
  // class's own: "engine::Box<engine::Ball>" gives "Box<engine::Ball>".
  size_t cut = full.rfind("::", angle == std::string::npos ? std::string::npos : angle);
  return cut == std::string::npos ? full : full.substr(cut + 2);
}

namespace {
struct Registry {
  // std::less<> lets Find search with a string_view without building a string.
  std::map<std::string, const ComponentType*, std::less<>> byName;
  std::map<std::type_index, const ComponentType*> byIndex;
};
Registry& TheRegistry() {
  // Created on first use, so types can be registered during static initialisation in whatever
  // order the files come.
  static Registry r;
  return r;
}
}  // namespace

void ComponentRegistry::Add(const ComponentType& type) {
  Registry& r = TheRegistry();
  // Only the address is kept, so the type must outlive its use through the registry. Adding the
  // same type again is harmless; a different one under a taken name is logged and enters neither
  // table.
  auto [it, inserted] = r.byName.emplace(type.name, &type);
  if (!inserted && it->second != &type) {
    Log::Error("Two component types share the name " + type.name);
    return;
  }
  r.byIndex[type.index] = &type;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  Registry& r = TheRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index index) {
  Registry& r = TheRegistry();
  auto it = r.byIndex.find(index);
  return it == r.byIndex.end() ? nullptr : it->second;
}

// The names come out sorted, as the map keeps them, not in the order of registration.
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [n, t] : TheRegistry().byName) out.push_back(n);
  return out;
}

}  // namespace engine
