#include "platform/services/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "platform/services/rotating_file.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<Log::Line> lines;
  RotatingFile file;
  bool echo = true;
};

// Never destroyed: objects torn down at exit may still log from their destructors, after a plain static
// would already be gone.
class PersistentLogState {
 public:
  PersistentLogState() { new (&value) LogState(); }
  ~PersistentLogState() {}
  LogState& Get() { return value; }

 private:
  union {
    LogState value;
  };
};

LogState& State() {
  static PersistentLogState holder;
  return holder.Get();
}

void Append(bool isError, std::string_view text) {
  const std::string_view prefix = isError ? "[error] " : "[info] ";
  std::string formatted;
  formatted.reserve(prefix.size() + text.size() + 1);
  formatted.append(prefix).append(text).push_back('\n');

  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Only the recent past is kept: a long session must not grow without end. Trimmed a block at a
  // time, so the copy is paid once per thousand lines, not on every one.
  if (state.lines.size() >= Log::kMemoryLines + Log::kMemoryLines / 4)
    state.lines.erase(state.lines.begin(), state.lines.end() - (Log::kMemoryLines - 1));
  state.lines.push_back({isError, std::string(text)});
  if (state.echo) {
    std::fwrite(formatted.data(), 1, formatted.size(), stderr);
  }
  state.file.Write(formatted);
}

}  // namespace

void Log::Info(std::string_view text) {
  Append(false, text);
}

void Log::Error(std::string_view text) {
  Append(true, text);
}

bool Log::OpenFile(const std::filesystem::path& path, uint64_t maxBytes) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  RotatingFile file;
  if (!file.Open(path, maxBytes)) return false;
  state.file = std::move(file);
  return true;
}

void Log::CloseFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.file.Close();
}

const std::vector<Log::Line>& Log::Lines() {
  return State().lines;
}

void Log::ClearMemory() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.lines.clear();
}

void Log::SetEcho(bool echo) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.echo = echo;
}

}  // namespace engine
