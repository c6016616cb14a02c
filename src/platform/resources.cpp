/*
 * Fills a caller's record from a JSON file under resources/ in the content folder, once the file's
 * "type" matches the expected name. A bad name, an unreadable file or a SettingError is logged and
 * gives false.
 */
#include "platform/resources.h"

#include "platform/engine.h"
#include "platform/scene_loader.h"
#include "platform/services/log.h"

namespace engine {

std::map<std::string, std::shared_ptr<void>>& Resources::Cache() {
  static std::map<std::string, std::shared_ptr<void>> cache;
  return cache;
}

bool Resources::Read(std::string_view name, const std::string& typeName, const std::vector<FieldInfo>& fields,
                     void* record) {
  std::string n(name);
  std::string display = "resources/" + n + ".json";
  // The empty test must come first, since front() needs a character. "a/../b" and "/a" are both
  // refused.
  if (n.empty() || n.find("..") != std::string::npos || n.front() == '/') {
    Log::Error("Resources: \"" + n + "\" is not a resource name");
    return false;
  }
  Json j;
  std::string error;
  if (!SceneLoader::ReadJson(Engine::Current().project().contentDir() / display, display, j, error)) {
    Log::Error("Resources: " + error);
    return false;
  }
  LoadContext ctx;
  ctx.project = &Engine::Current().project();
  try {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      throw SettingError("a resource needs a \"type\" text");
    if (j["type"].get<std::string>() != typeName)
      throw SettingError("holds a " + j["type"].get<std::string>() + ", not a " + typeName);
    for (const auto& [key, value] : j.items())
      if (key != "type" && key != "settings") throw SettingError("unknown member \"" + key + "\"");
    // Runs after the type and member checks, so a file failing those leaves the record untouched.
    // Without "settings" the record keeps its values and the read succeeds.
    if (j.contains("settings")) LoadRecordFields(fields, record, j["settings"], ctx);
  } catch (const SettingError& e) {
    Log::Error("Resources: " + display + ": " + e.what());
    return false;
  }
  return true;
}

}  // namespace engine
