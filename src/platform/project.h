#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component_type.h"

namespace engine {

// The project table (content/project.json): the build list, the layer and tag names, and which
// layers collide. Every file refers to layers and tags by these names.
class Project {
 public:
  // Reads and checks the table; on failure returns nullopt and sets `error` (file and place).
  static std::optional<Project> Load(const std::filesystem::path& contentDir, std::string& error);
  // A table with the built-in layers only, for tests that need no content folder.
  static Project Default();

  const std::filesystem::path& contentDir() const { return contentDir_; }
  const std::vector<std::string>& scenes() const { return scenes_; }
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  bool HasTag(std::string_view tag) const;
  const std::vector<std::string>& tags() const { return tags_; }
  // Whether two layers' solid colliders collide (all do unless the table says otherwise).
  bool LayersCollide(int a, int b) const { return (collide_[a & 31] >> (b & 31)) & 1u; }
  uint32_t LayersCollidingWith(int a) const { return collide_[a & 31]; }
  // Row a: the layers layer a collides with.
  const std::array<uint32_t, 32>& collisionRows() const { return collide_; }
  void SetLayersCollide(int a, int b, bool value);
  LayerMask GetMask(std::initializer_list<std::string_view> names) const;

  void AddLayer(int index, std::string name) { layers_[index & 31] = std::move(name); }
  void AddTag(std::string tag) { tags_.push_back(std::move(tag)); }
  void AddScene(std::string path) { scenes_.push_back(std::move(path)); }

 private:
  std::filesystem::path contentDir_;
  std::vector<std::string> scenes_;
  std::array<std::string, 32> layers_;
  std::vector<std::string> tags_;
  std::array<uint32_t, 32> collide_{};
};

}  // namespace engine
