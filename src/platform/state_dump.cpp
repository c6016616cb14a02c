#include "platform/state_dump.h"

#include <fstream>

#include "platform/engine.h"
#include "platform/services/analytics.h"
#include "platform/services/key_value_store.h"
#include "platform/services/log.h"

namespace engine {
namespace {

Json StoreEntries(const KeyValueStore* store) {
  Json out = Json::array();
  if (!store) return out;
  for (const auto& e : store->All()) {
    Json entry = {{"key", e.key}};
    switch (e.type) {
      case KeyValueStore::Entry::Type::Int:
        entry["type"] = "int";
        entry["value"] = e.intValue;
        break;
      case KeyValueStore::Entry::Type::Float:
        entry["type"] = "float";
        entry["value"] = e.floatValue;
        break;
      case KeyValueStore::Entry::Type::String:
        entry["type"] = "string";
        entry["value"] = e.stringValue;
        break;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Json ObjectEntry(const Engine& engine, const GameObject& o) {
  // An unnamed layer still has to be told apart from the others, so it shows as its number.
  const std::string& layerName = engine.project().LayerToName(o.layer);
  Vector3 p = o.transform()->position();
  // World scale, so a collider's real size (its own radius or box times this) can be read off.
  Vector3 s = o.transform()->lossyScale();
  Json components = Json::array();
  for (const auto& c : o.components()) {
    // The transform has no settings of its own; "position" and "scale" above carry its pose.
    if (c.get() == o.transform()) continue;
    Json settings = Json::object();
    c->CatchUp();
    if (const ComponentType* type = c->type()) {
      const void* self = type->constSelf(c.get());
      for (const auto& f : type->fields) settings[f.name] = f.dump(self);
    }
    components.push_back(
        {{"type", c->TypeName()}, {"enabled", c->enabled()}, {"settings", std::move(settings)}});
  }
  return {{"path", o.Path()},
          {"name", o.name},
          {"active", o.activeSelf()},
          {"activeInHierarchy", o.activeInHierarchy()},
          {"layer", layerName.empty() ? Json(o.layer) : Json(layerName)},
          {"tag", o.tag},
          {"position", Json::array({p.x, p.y, p.z})},
          {"scale", Json::array({s.x, s.y, s.z})},
          {"components", std::move(components)}};
}

}  // namespace

Json BuildStateDump(Engine& engine, const KeyValueStore* store) {
  Json objects = Json::array();
  engine.ForEachObject([&](GameObject& o) { objects.push_back(ObjectEntry(engine, o)); });
  Json log = Json::array();
  for (const auto& line : Log::Lines())
    log.push_back({{"level", line.isError ? "error" : "info"}, {"text", line.text}});
  const Scene& scene = engine.activeScene();
  return {{"frame", engine.frameCount()}, {"scene", {{"buildIndex", scene.buildIndex}, {"name", scene.name}}},
          {"store", StoreEntries(store)}, {"objects", std::move(objects)},
          {"log", std::move(log)},        {"analytics", Analytics::Events()}};
}

bool WriteStateDump(const std::filesystem::path& file, const Json& dump, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    // Replacement characters instead of a throw: a stray byte in a log line must not lose the dump.
    out << dump.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    out.flush();
  }
  if (!out) {
    error = "cannot write the dump file " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine
