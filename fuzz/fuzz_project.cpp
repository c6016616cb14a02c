// The project table (project.json) on arbitrary file content.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/project.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = fuzz_support::ScratchDir();
  fuzz_support::WriteFile(dir / "project.json", fuzz_support::Bytes(data, size));
  std::string error;
  auto project = engine::Project::Load(dir, error);
  if (!project) {
    if (error.empty()) std::abort();
    return 0;
  }
  // What the rest of the engine asks of a loaded table.
  if (project->scenes().empty()) std::abort();
  for (int layer = 0; layer < 32; ++layer) {
    const std::string& name = project->LayerToName(layer);
    if (!name.empty() && project->NameToLayer(name) > layer) std::abort();
    (void)project->LayersCollidingWith(layer);
  }
  for (const auto& tag : project->tags())
    if (!project->HasTag(tag)) std::abort();
  return 0;
}
