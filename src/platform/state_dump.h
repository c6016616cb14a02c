#pragma once

#include <filesystem>
#include <string>

#include "platform/component_type.h"

namespace engine {

class Engine;
class KeyValueStore;

// A snapshot of the run for tests and tools: frame, scene, store, every object with its declared
// settings, the log and the analytics events. `store` may be null (dumped as an empty list).
Json BuildStateDump(Engine& engine, const KeyValueStore* store);

// Writes a dump as indented JSON; false with `error` set when the file cannot be written.
bool WriteStateDump(const std::filesystem::path& file, const Json& dump, std::string& error);

}  // namespace engine
