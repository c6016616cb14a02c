// The JSON reader that every content file, script and resource goes through: the depth pre-scan,
// the parse, and the quoting of values and texts for messages.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/json_file.h"

namespace {

// Nesting of a parsed document, walked without recursion.
int DepthOf(const engine::Json& root) {
  int deepest = 0;
  std::vector<std::pair<const engine::Json*, int>> todo{{&root, 0}};
  while (!todo.empty()) {
    auto [j, depth] = todo.back();
    todo.pop_back();
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *j) todo.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > engine::JsonLimits::kContentBytes) return -1;
  std::string_view text = fuzz_support::Bytes(data, size);
  // A small depth limit as well, so the limit itself is crossed often.
  for (int maxDepth : {engine::JsonLimits::kDepth, 3}) {
    engine::Json j;
    std::string error;
    if (!engine::ParseJsonText(text, "file.json", j, error, maxDepth)) {
      if (error.rfind("file.json: ", 0) != 0) std::abort();
      continue;
    }
    if (DepthOf(j) > maxDepth) std::abort();
    // Messages quote what they found; a text may grow by its escapes, anything else is cut.
    size_t cut = size % 64;
    if (!j.is_string() && engine::QuoteJson(j, cut).size() > cut + 3) std::abort();
  }
  size_t cut = size % 251;
  if (engine::QuoteText(text, cut).size() > cut + 5) std::abort();
  return 0;
}
