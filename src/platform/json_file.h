#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/component_type.h"

namespace engine {

// Limits on what a file read as JSON may hold. A level designer's typo, a stray link or a file that
// never ends must come back as a refusal naming the file, never as a hang, an abort or gigabytes.
struct JsonLimits {
  static constexpr size_t kContentBytes = 16u << 20;  // scenes, templates, resources, project.json
  static constexpr size_t kScriptBytes = 1u << 20;    // play scripts
  static constexpr int kDepth = 64;                   // nested lists and objects

  size_t maxBytes = kContentBytes;
  int maxDepth = kDepth;
};

// Reads `path` as JSON into `out`. Only a regular file is read (a FIFO, a device or a link to one is
// refused before anything is read from it), at most `limits.maxBytes`, nested at most
// `limits.maxDepth`; numbers too large for a double are refused. On failure `error` is
// "<displayName>: <place>: <problem>", the place a line and column where there is one.
bool ReadJsonFile(const std::filesystem::path& path, const std::string& displayName, Json& out,
                  std::string& error, const JsonLimits& limits = {});

// Parses text already in memory under the same depth and number rules (the place is a line and column).
bool ParseJsonText(std::string_view text, const std::string& displayName, Json& out, std::string& error,
                   int maxDepth = JsonLimits::kDepth);

// Reads at most `maxBytes` of a regular file into `bytes`; false with `error` (no file name in it)
// for anything else or anything longer.
bool ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& bytes,
                     std::string& error);

// A value as it would be written in a file, for messages: at most `maxChars` characters (cut on a
// character boundary, with "..." after), invalid UTF-8 replaced.
std::string QuoteJson(const Json& value, size_t maxChars = 200);
// A text in double quotes for messages, cut the same way (no escaping: names, keys).
std::string QuoteText(std::string_view text, size_t maxChars = 200);

}  // namespace engine
