#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Two-level run log. Every line goes to stderr (unless echo is off), to the log file once one is open, and
// into memory so a state dump can include what happened during the run.
//
// Meant for the main thread; appends are serialised because background completions also log. Lines()
// hands out the live buffer, so read it from the main thread only.
class Log {
 public:
  struct Line {
    bool isError;
    std::string text;
  };

  static void Info(std::string_view text);
  static void Error(std::string_view text);

  // The memory keeps the last this many lines at least (and a quarter more at most).
  static constexpr size_t kMemoryLines = 4000;

  // Appends to `path` from now on (the file is kept, not truncated), replacing any file opened before.
  // Returns false when the file cannot be opened; the file in use before, if any, stays in use. A line
  // that would take the file past `maxBytes` first moves it to "<path>.1" (one old file is kept).
  static bool OpenFile(const std::filesystem::path& path, uint64_t maxBytes = 4u << 20);
  static void CloseFile();

  static const std::vector<Line>& Lines();
  static void ClearMemory();

  // Tests turn the stderr echo off so expected failures do not clutter their output.
  static void SetEcho(bool echo);
};

}  // namespace engine
