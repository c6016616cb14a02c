#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component_type.h"
#include "platform/game_object.h"
#include "platform/json_file.h"

namespace engine {

class Engine;

// Reads scene and template files into objects that are not yet part of any scene. A file is read in
// full and checked before anything runs: on any fault nothing is kept and the message names the
// file and the place in it.
class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  // `file` is relative to the content folder (or absolute).
  bool LoadScene(const std::filesystem::path& file, std::vector<std::unique_ptr<GameObject>>& roots,
                 std::string& error);
  // The same, with messages naming the file `displayName` (a path as a user gave it).
  bool LoadScene(const std::filesystem::path& file, const std::string& displayName,
                 std::vector<std::unique_ptr<GameObject>>& roots, std::string& error);
  // A template by name: "ball" is templates/ball.json. The root comes back as a prototype.
  bool LoadTemplate(std::string_view name, std::unique_ptr<GameObject>& root, std::string& error);
  // A template file read from `file` as the template `name` (checking a file before it is in place).
  bool LoadTemplateFile(const std::filesystem::path& file, const std::string& displayName,
                        std::string_view name, std::unique_ptr<GameObject>& root, std::string& error);

  // Reads a JSON file of the content folder within `limits`; on failure sets `error` naming the file.
  static bool ReadJson(const std::filesystem::path& path, const std::string& displayName, Json& out,
                       std::string& error, const JsonLimits& limits = {});

 private:
  Engine& engine_;
};

}  // namespace engine
