#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/component_type.h"

namespace engine {

// Settings records loaded by name from the content folder's resources/<name>.json, which holds
// {"type": "<record type>", "settings": {...}}. Each is read once and kept for the run.
class Resources {
 public:
  // The record, or null (with an error line naming the file) when it is missing or refused.
  template <class T>
  static const T* Load(std::string_view name) {
    static const std::string typeName = ShortTypeName(typeid(T));
    std::string key = std::string(name) + "#" + typeName;
    if (auto it = Cache().find(key); it != Cache().end()) return static_cast<const T*>(it->second.get());
    auto record = std::make_shared<T>();
    if (!Read(name, typeName, RecordTypeOf<T>().fields, record.get())) return nullptr;
    Cache()[key] = record;
    return record.get();
  }
  static void ClearCache() { Cache().clear(); }

 private:
  static bool Read(std::string_view name, const std::string& typeName, const std::vector<FieldInfo>& fields,
                   void* record);
  static std::map<std::string, std::shared_ptr<void>>& Cache();
};

}  // namespace engine
