/*
 * Turns project.json into a table of scenes, layer names, tags and layer collisions, and answers
 * lookups on it. Load starts from Default and lays the file's entries over it, stopping at the
 * first bad one. Layers are numbers from 0 to 31, so a set of them fits in one 32-bit word; the
 * collision table has one such word per layer and is kept symmetric.
 */
#include "platform/project.h"

#include "platform/json_file.h"
#include "platform/scene_loader.h"

namespace engine {

Project Project::Default() {
  Project p;
  // The layers every project has, at fixed indices, so a layer number in a file means the same in every
  // project.
  p.layers_[0] = "Default";
  p.layers_[1] = "TransparentFX";
  p.layers_[2] = "Ignore Raycast";
  p.layers_[4] = "Water";
  p.layers_[5] = "UI";
  p.tags_ = {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly", "GameController"};
  p.collide_.fill(0xffffffffu);
  return p;
}

std::optional<Project> Project::Load(const std::filesystem::path& contentDir, std::string& error) {
  const std::string display = "project.json";
  Json j;
  if (!SceneLoader::ReadJson(contentDir / display, display, j, error)) return std::nullopt;
  Project p = Default();
  p.contentDir_ = contentDir;
  auto fail = [&](const std::string& place, const std::string& what) {
    error = display + ": " + place + ": " + what;
    return std::nullopt;
  };
  if (!j.is_object()) return fail("top level", "must be a JSON object");
  for (const auto& [key, value] : j.items()) {
    if (key == "scenes") {
      if (!value.is_array()) return fail("scenes", "must be a list of scene files");
      for (size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) return fail("scenes[" + std::to_string(i) + "]", "must be a text");
        p.scenes_.push_back(value[i].get<std::string>());
      }
    } else if (key == "layers") {
      if (!value.is_object()) return fail("layers", "must map layer numbers to names");
      for (const auto& [index, name] : value.items()) {
        int n = -1;
        try {
          // stoi throws on text that is no number or too large, which leaves n at -1 for the range
          // check below to reject.
          n = std::stoi(index);
        } catch (...) {
        }
        if (n < 0 || n > 31) return fail("layers", "layer number " + index + " is not between 0 and 31");
        if (!name.is_string()) return fail("layers." + index, "must be a text");
        p.layers_[n] = name.get<std::string>();
      }
    } else if (key == "tags") {
      if (!value.is_array()) return fail("tags", "must be a list of texts");
      for (const auto& t : value) {
        if (!t.is_string()) return fail("tags", "must be a list of texts");
        if (!p.HasTag(t.get<std::string>())) p.tags_.push_back(t.get<std::string>());
      }
    } else if (key == "noCollision") {
      // Pairs of layer names whose solid colliders pass through each other.
      if (!value.is_array()) return fail("noCollision", "must be a list of [layer, layer] pairs");
      for (size_t i = 0; i < value.size(); ++i) {
        const Json& pair = value[i];
        std::string place = "noCollision[" + std::to_string(i) + "]";
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
          return fail(place, "must be a pair of layer names");
        // Names are looked up in the table as filled so far, so a layer the file adds must have
        // been read before this pair.
        int a = p.NameToLayer(pair[0].get<std::string>()), b = p.NameToLayer(pair[1].get<std::string>());
        if (a < 0) return fail(place, "unknown layer " + QuoteJson(pair[0]));
        if (b < 0) return fail(place, "unknown layer " + QuoteJson(pair[1]));
        p.SetLayersCollide(a, b, false);
      }
    } else {
      return fail("top level", "unknown member \"" + key + "\"");
    }
  }
  // Checked after the loop, to catch a missing scenes member as well as an empty list.
  if (p.scenes_.empty()) return fail("scenes", "the build list is empty");
  return p;
}

int Project::NameToLayer(std::string_view name) const {
  // Unnamed layers hold empty strings, so without this an empty name would match one of them,
  // layer 3 in the default table.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (layers_[i] == name) return i;
  return -1;
}

const std::string& Project::LayerToName(int layer) const {
  static const std::string none;
  return layer >= 0 && layer < 32 ? layers_[layer] : none;
}

bool Project::HasTag(std::string_view tag) const {
  for (const auto& t : tags_)
    if (t == tag) return true;
  return false;
}

// Writes both rows so that the order of a and b does not matter: for 1 and 4 with false, bit 4
// leaves row 1 and bit 1 leaves row 4. The & 31 keeps shifts and indices in range.
void Project::SetLayersCollide(int a, int b, bool value) {
  uint32_t ma = 1u << (a & 31), mb = 1u << (b & 31);
  if (value) {
    collide_[a & 31] |= mb;
    collide_[b & 31] |= ma;
  } else {
    collide_[a & 31] &= ~mb;
    collide_[b & 31] &= ~ma;
  }
}

// Unknown names are skipped without an error. "Water" and "UI" set bits 4 and 5, which add 16 and
// 32.
LayerMask Project::GetMask(std::initializer_list<std::string_view> names) const {
  LayerMask m;
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) m.value |= 1u << l;
  return m;
}

}  // namespace engine
