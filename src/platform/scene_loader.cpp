/*
 * Turns scene and template JSON files into trees of game objects. A load makes two passes over one
 * parsed document: the first builds the objects, transforms and components and notes their ids and
 * settings, the second feeds the settings to the component fields. One SceneBuilder per file
 * carries the id table and the pending settings between the passes. A fault found while building
 * is thrown with its place in the file, and the loaders turn it into a false return with an error
 * text. The caller's result is assigned only after both passes succeed.
 */
#include "platform/scene_loader.h"

#include <set>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/json_file.h"
#include "platform/services/log.h"

namespace engine {
namespace {

// Thrown by SceneBuilder::Fail and caught in LoadScene and LoadTemplateFile. It is unrelated to
// SettingError, so the SettingError handlers inside the builder let it pass and its place is not
// added twice.
struct LoadFailure {
  std::string message;
};

// Where in the file a fault lies, readable by a level designer: objects[2] "Ball" > components[1] ...
std::string Quote(const std::string& s) {
  return QuoteText(s);
}

}  // namespace

// Call Object for each root of the file, then ApplySettings once. After a Fail, drop the builder:
// the unwinding frees the half-built tree, while ids_ and pending_ still hold pointers into it.
class SceneBuilder {
 public:
  SceneBuilder(Engine& engine, std::string file, bool prototype)
      : engine_(engine), project_(engine.project()), file_(std::move(file)), prototype_(prototype) {}

  // Builds one object and, by recursion, its whole subtree. The members are handled in the order
  // of this code, whatever their order in the file.
  std::unique_ptr<GameObject> Object(const Json& j, const std::string& place) {
    if (!j.is_object()) Fail(place, "an object must be a JSON object, got " + JsonTypeName(j));
    // A member outside this list is an error, so a misspelt "childs" is reported instead of
    // silently dropping a subtree.
    static const std::set<std::string> allowed = {"id",     "name",      "tag",        "layer",
                                                  "active", "transform", "components", "children"};
    for (const auto& [key, value] : j.items())
      if (!allowed.count(key)) Fail(place, "unknown member " + Quote(key) + " of an object");

    std::string name = "GameObject";
    // [] on a const Json needs the key to be there, so contains is asked first, here and for each
    // optional member below.
    if (j.contains("name")) {
      if (!j["name"].is_string()) Fail(place, "\"name\" must be a text");
      name = j["name"].get<std::string>();
    }
    // Once the name is known, each message for this object and what lies below it carries it, as
    // in: objects[2] "Ball".
    std::string here = place + " " + Quote(name);
    auto o = std::make_unique<GameObject>(name);
    o->isPrototype_ = prototype_;
    if (j.contains("id")) Id(j["id"], o.get(), here);
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) Fail(here, "\"tag\" must be a text");
      std::string tag = j["tag"].get<std::string>();
      if (!project_.HasTag(tag)) Fail(here, "unknown tag " + Quote(tag));
      o->tag = tag;
    }
    if (j.contains("layer")) {
      const Json& l = j["layer"];
      // A layer is accepted by name only: a number such as 3 leaves -1 here and fails like an
      // unknown name.
      int layer = -1;
      if (l.is_string()) layer = project_.NameToLayer(l.get<std::string>());
      if (layer < 0) Fail(here, "unknown layer " + QuoteJson(l));
      o->layer = layer;
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail(here, "\"active\" must be true or false");
      o->activeSelf_ = j["active"].get<bool>();
    }
    if (j.contains("transform")) TransformOf(j["transform"], o.get(), here + " > transform");
    if (j.contains("components")) {
      const Json& cs = j["components"];
      if (!cs.is_array()) Fail(here, "\"components\" must be a list");
      for (size_t i = 0; i < cs.size(); ++i)
        ComponentOf(cs[i], o.get(), here + " > components[" + std::to_string(i) + "]");
    }
    if (j.contains("children")) {
      const Json& ch = j["children"];
      if (!ch.is_array()) Fail(here, "\"children\" must be a list");
      for (size_t i = 0; i < ch.size(); ++i) {
        auto child = Object(ch[i], here + " > children[" + std::to_string(i) + "]");
        // Ownership runs down through children_, and parent_ is a plain back pointer. It stays
        // valid when `o` is returned, as moving a unique_ptr does not move the object.
        child->parent_ = o.get();
        o->children_.push_back(std::move(child));
      }
    }
    return o;
  }

  // Settings go in after every object and id of the file exists, so references may point forward.
  void ApplySettings() {
    LoadContext ctx;
    ctx.project = &project_;
    // The table covers this file only, so an id used in another file is not found here and gives
    // null.
    ctx.resolveId = [this](std::string_view id) -> engine::Object* {
      auto it = ids_.find(std::string(id));
      return it == ids_.end() ? nullptr : it->second;
    };
    ctx.resolveTemplate = [this](std::string_view name) -> GameObject* {
      std::string error;
      GameObject* t = engine_.LoadTemplate(name, &error);
      // Thrown as a SettingError so that the handler below adds the place of the setting that
      // asked for the template.
      if (!t) throw SettingError("template " + Quote(std::string(name)) + " could not be loaded: " + error);
      return t;
    };
    for (const Pending& p : pending_) {
      for (const auto& [key, value] : p.settings->items()) {
        const FieldInfo* f = p.component->type()->FindField(key);
        if (!f) Fail(p.place, "unknown setting " + Quote(key) + " of " + p.component->TypeName());
        try {
          f->load(p.component->type()->self(p.component), value, ctx);
        } catch (const SettingError& e) {
          Fail(p.place + " > setting " + Quote(key), e.what());
        }
      }
    }
  }

  [[noreturn]] void Fail(const std::string& place, const std::string& what) {
    throw LoadFailure{file_ + ": " + place + ": " + what};
  }

 private:
  // `settings` points into the parsed document rather than copying it, so the Json must stay alive
  // and unchanged until ApplySettings has run.
  struct Pending {
    Component* component;
    const Json* settings;
    std::string place;
  };

  // Objects and components share one set of ids per file: an object and a component both called
  // "door" are a duplicate.
  void Id(const Json& id, engine::Object* target, const std::string& place) {
    if (!id.is_string() || id.get<std::string>().empty()) Fail(place, "\"id\" must be a non-empty text");
    if (!ids_.emplace(id.get<std::string>(), target).second) Fail(place, "duplicate id " + QuoteJson(id));
  }

  // Both counts are inclusive: with 2 and 3, [1, 2] and [1, 2, 3] pass, while [1] and [1, "2"] do
  // not.
  static bool Numbers(const Json& j, size_t minCount, size_t maxCount) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (const auto& x : j)
      if (!x.is_number()) return false;
    return true;
  }

  void TransformOf(const Json& j, GameObject* o, const std::string& place) {
    if (!j.is_object()) Fail(place, "must be a JSON object");
    Transform* t = o->transform();
    for (const auto& [key, v] : j.items()) {
      try {
        TransformMember(key, v, t, place);
      } catch (const SettingError& e) {
        Fail(place, Quote(key) + ": " + e.what());
      }
    }
  }

  // Positions and scales stay inside what the physics takes, so a typo is refused here, with its
  // place, rather than clamped later with the object's name only.
  void TransformMember(const std::string& key, const Json& v, Transform* t, const std::string& place) {
    // A refused value leaves as a SettingError, which TransformOf catches to add the member's name
    // and place.
    auto number = [](const Json& x, const Range& r) {
      float f = FloatOf(x);
      CheckRange(f, r);
      return f;
    };
    const Range position = Within(-kMaxFileCoordinate, kMaxFileCoordinate);
    const Range scale = Within(-kMaxFileScale, kMaxFileScale);
    const Range angle = Within(-1e6, 1e6);
    if (key == "position") {
      if (!Numbers(v, 2, 3)) Fail(place, "\"position\" must be a list of 2 or 3 numbers");
      // Position and rotation are set by one call, so each branch passes the other's current value
      // back in. That keeps the result the same whichever member comes first. [4, 5] gives z = 0.
      t->SetLocalPoseSilently(
          {number(v[0], position), number(v[1], position), v.size() > 2 ? number(v[2], position) : 0.0f},
          t->localRotation());
    } else if (key == "rotation") {
      Quaternion q;
      // A single number turns about z, so 90 and [0, 0, 90] mean the same.
      if (v.is_number())
        q = Quaternion::Euler(0, 0, number(v, angle));
      else if (Numbers(v, 3, 3))
        q = Quaternion::Euler(number(v[0], angle), number(v[1], angle), number(v[2], angle));
      else
        Fail(place, "\"rotation\" must be degrees about z or a list of 3 angles");
      t->SetLocalPoseSilently(t->localPosition(), q);
    } else if (key == "scale") {
      // A single number scales z too, a list of two does not: 2 gives (2, 2, 2), but [2, 2] gives
      // (2, 2, 1).
      if (v.is_number()) {
        float f = number(v, scale);
        t->SetLocalScale({f, f, f});
      } else if (Numbers(v, 2, 3)) {
        t->SetLocalScale(
            {number(v[0], scale), number(v[1], scale), v.size() > 2 ? number(v[2], scale) : 1.0f});
      } else {
        Fail(place, "\"scale\" must be a number or a list of 2 or 3 numbers");
      }
    } else {
      Fail(place, "unknown member " + Quote(key) + " of a transform");
    }
  }

  void ComponentOf(const Json& j, GameObject* o, const std::string& place) {
    if (!j.is_object()) Fail(place, "a component must be a JSON object");
    if (!j.contains("type") || !j["type"].is_string()) Fail(place, "a component needs a \"type\" text");
    std::string typeName = j["type"].get<std::string>();
    // The type name is still unchecked here and may be any text, so one over 200 characters goes
    // through QuoteText instead of being put in whole.
    std::string here = place + " " + (typeName.size() <= 200 ? typeName : QuoteText(typeName));
    for (const auto& [key, value] : j.items())
      if (key != "type" && key != "id" && key != "enabled" && key != "settings")
        Fail(here, "unknown member " + Quote(key) + " of a component");
    // Each object already has its transform, so a second is refused before the registry is asked,
    // with a message naming the right member.
    if (typeName == "Transform") Fail(here, "the transform is given by the object's \"transform\" member");
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) Fail(place, "unknown component " + Quote(typeName));
    // A type can be registered without a create function, and calling an empty one must be
    // avoided.
    if (!type->create) Fail(place, "component " + Quote(typeName) + " cannot be created from a file");
    Component* c = o->Attach(type->create(), *type);
    if (j.contains("id")) Id(j["id"], c, here);
    if (j.contains("enabled")) {
      if (!j["enabled"].is_boolean()) Fail(here, "\"enabled\" must be true or false");
      c->SetEnabled(j["enabled"].get<bool>());
    }
    if (j.contains("settings")) {
      if (!j["settings"].is_object()) Fail(here, "\"settings\" must be a JSON object");
      // Only noted here: the settings may name ids that come later in the file.
      pending_.push_back(Pending{c, &j["settings"], here});
    }
  }

  Engine& engine_;
  const Project& project_;
  std::string file_;
  bool prototype_;
  std::unordered_map<std::string, engine::Object*> ids_;
  std::vector<Pending> pending_;
};

namespace {

std::string DisplayName(const std::filesystem::path& file) {
  return file.generic_string();
}

// A relative path is taken from the content folder, not from the working directory.
std::filesystem::path Resolve(const Engine& engine, const std::filesystem::path& file) {
  return file.is_absolute() ? file : engine.project().contentDir() / file;
}

// Templates being loaded right now, to refuse a template that contains itself.
std::set<std::string>& TemplatesInProgress() {
  // One set for the whole process, shared by all loaders and without a lock, so template loads
  // belong on one thread.
  static std::set<std::string> names;
  return names;
}

}  // namespace

bool SceneLoader::ReadJson(const std::filesystem::path& path, const std::string& displayName, Json& out,
                           std::string& error, const JsonLimits& limits) {
  return ReadJsonFile(path, displayName, out, error, limits);
}

bool SceneLoader::LoadScene(const std::filesystem::path& file,
                            std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
  return LoadScene(file, DisplayName(file), roots, error);
}

bool SceneLoader::LoadScene(const std::filesystem::path& file, const std::string& display,
                            std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
  Json j;
  if (!ReadJson(Resolve(engine_, file), display, j, error)) return false;
  // Declared after `j`, which therefore outlives the builder's pointers into it.
  SceneBuilder b(engine_, display, false);
  try {
    if (!j.is_object()) b.Fail("top level", "a scene file must be a JSON object");
    for (const auto& [key, value] : j.items())
      if (key != "objects") b.Fail("top level", "unknown member " + Quote(key) + " of a scene");
    if (!j.contains("objects") || !j["objects"].is_array())
      b.Fail("top level", "a scene needs an \"objects\" list");
    const Json& objects = j["objects"];
    // Built aside, so on a fault the finished objects are freed and `roots` keeps what it held.
    std::vector<std::unique_ptr<GameObject>> built;
    for (size_t i = 0; i < objects.size(); ++i)
      built.push_back(b.Object(objects[i], "objects[" + std::to_string(i) + "]"));
    // Runs after the loop over all roots, so a setting in objects[0] can refer to an id in
    // objects[5].
    b.ApplySettings();
    roots = std::move(built);
  } catch (const LoadFailure& f) {
    error = f.message;
    return false;
  }
  return true;
}

bool SceneLoader::LoadTemplate(std::string_view name, std::unique_ptr<GameObject>& root, std::string& error) {
  std::string n(name);
  // Subfolders are allowed: "enemies/bat" becomes templates/enemies/bat.json. Any ".." is refused,
  // even inside a name such as "a..b".
  if (n.empty() || n.find("..") != std::string::npos || n.front() == '/' ||
      n.find('\\') != std::string::npos) {
    error = "template name " + Quote(n) + " is not a name inside the templates folder";
    return false;
  }
  std::string display = "templates/" + n + ".json";
  return LoadTemplateFile(engine_.project().contentDir() / display, display, n, root, error);
}

bool SceneLoader::LoadTemplateFile(const std::filesystem::path& file, const std::string& display,
                                   std::string_view name, std::unique_ptr<GameObject>& root,
                                   std::string& error) {
  std::string n(name);
  // If loading A asks for B and B asks for A again, that second request ends here instead of
  // recursing without end.
  if (TemplatesInProgress().count(n)) {
    error = "template " + Quote(n) + " contains itself";
    return false;
  }
  Json j;
  if (!ReadJson(file, display, j, error)) return false;
  // Entered only after the file was read, so the early returns above leave no name behind.
  TemplatesInProgress().insert(n);
  // Takes the name out on each way out of the function, exceptions included; a name left behind
  // would make later loads of that template fail as containing itself.
  struct Done {
    std::string n;
    ~Done() { TemplatesInProgress().erase(n); }
  } done{n};
  SceneBuilder b(engine_, display, true);
  try {
    if (!j.is_object() || !j.contains("object")) b.Fail("top level", "a template file needs an \"object\"");
    for (const auto& [key, value] : j.items())
      if (key != "object") b.Fail("top level", "unknown member " + Quote(key) + " of a template");
    auto built = b.Object(j["object"], "object");
    b.ApplySettings();
    // Only the root gets the template's name, while the prototype mark is set on every object of
    // the tree.
    built->templateName_ = n;
    root = std::move(built);
  } catch (const LoadFailure& f) {
    error = f.message;
    return false;
  }
  return true;
}

}  // namespace engine
