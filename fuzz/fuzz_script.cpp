// The runner's play script reader on arbitrary file content: the JSON under the script limits,
// then the steps' checks against the game's registered component types. No step is run.

#include <cstdint>
#include <string>

#include "core/game_components.h"
#include "fuzz_support.h"
#include "platform/json_file.h"
#include "platform/runner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  goo::RegisterGameComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file reader refuses anything longer before parsing.
  if (size > engine::JsonLimits::kScriptBytes) return -1;
  engine::Json j;
  std::string error;
  if (!engine::ParseJsonText(fuzz_support::Bytes(data, size), "script", j, error)) return 0;
  error.clear();
  auto script = engine::ParseScript(j, error);
  if (!script) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (script->size() != j.size()) std::abort();
  for (const auto& step : *script) (void)engine::StepKindName(step.kind);
  return 0;
}
