// The scene and template loader on arbitrary file content, with the game's component types
// registered as the game registers them. Each input is read as a scene file or as a template, on
// a fresh headless engine whose content folder holds the shipped templates, art and
// sounds (linked, never written) beside the input.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_components.h"
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/project.h"
#include "platform/scene_loader.h"

namespace fs = std::filesystem;

namespace {

std::optional<engine::Project> project;
fs::path sceneFile;
fs::path templateFile;
constexpr const char* kTemplateName = "fuzz_input";

// The scratch content folder: project.json copied, every other entry of the shipped one linked.
void MakeContentDir() {
  const fs::path source = GOO_FUZZ_CONTENT_DIR;
  const fs::path& dir = fuzz_support::ScratchDir();
  fs::copy_file(source / "project.json", dir / "project.json");
  fs::create_directory(dir / "templates");
  for (const auto& entry : fs::directory_iterator(source / "templates"))
    fs::create_symlink(entry.path(), dir / "templates" / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.is_directory() && entry.path().filename() != "templates")
      fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
  sceneFile = dir / "fuzz_scene.json";
  templateFile = dir / "templates" / (std::string(kTemplateName) + ".json");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  goo::RegisterGameComponents();
  MakeContentDir();
  std::string error;
  project = engine::Project::Load(fuzz_support::ScratchDir(), error);
  if (!project) {
    std::fprintf(stderr, "the shipped project.json does not load: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_support::Bytes(data, size);
  // Read as a scene when it names "objects", else as a template: parsing dominates the time, and
  // each input is then parsed once.
  const bool asScene = bytes.find("\"objects\"") != std::string_view::npos;
  fuzz_support::WriteFile(asScene ? sceneFile : templateFile, bytes);
  {
    // A fresh engine each time: templates the input names are cached by the engine.
    engine::Engine engine(*project);
    engine::SceneLoader loader(engine);
    std::string error;
    bool loaded;
    if (asScene) {
      std::vector<std::unique_ptr<engine::GameObject>> roots;
      loaded = loader.LoadScene(sceneFile, roots, error);
    } else {
      std::unique_ptr<engine::GameObject> root;
      loaded = loader.LoadTemplate(kTemplateName, root, error);
    }
    if (!loaded && error.empty()) std::abort();
  }
  engine::Log::ClearMemory();
  return 0;
}
