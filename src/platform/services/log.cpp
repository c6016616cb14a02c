#include "platform/services/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

namespace engine {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct LogState {
  std::mutex mutex;
  std::vector<Log::Line> lines;
  std::unique_ptr<std::FILE, FileCloser> file;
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
  state.lines.push_back({isError, std::string(text)});
  if (state.echo) {
    std::fwrite(formatted.data(), 1, formatted.size(), stderr);
  }
  if (state.file) {
    std::fwrite(formatted.data(), 1, formatted.size(), state.file.get());
    // A crash right after an error is exactly when the file is needed, so nothing may sit in a buffer.
    std::fflush(state.file.get());
  }
}

}  // namespace

void Log::Info(std::string_view text) {
  Append(false, text);
}

void Log::Error(std::string_view text) {
  Append(true, text);
}

bool Log::OpenFile(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "a"));
  if (!file) {
    return false;
  }
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.file = std::move(file);
  return true;
}

void Log::CloseFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.file.reset();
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
