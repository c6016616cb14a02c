#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

// An append-only text file that never grows past a size cap: a write that would cross it first
// moves the file to "<name>.1" (replacing the older copy) and starts a new one, so a long-lived
// install keeps at most two files' worth of lines. Not thread-safe; its owners hold a lock.
class RotatingFile {
 public:
  static constexpr uint64_t kDefaultCap = 4u << 20;

  // Appends to `path` from now on; false (and the file in use kept) when it cannot be opened.
  bool Open(const std::filesystem::path& path, uint64_t cap = kDefaultCap);
  void Close();
  bool isOpen() const { return file_ != nullptr; }
  // Writes and flushes: a crash right after a line is exactly when it is needed.
  void Write(std::string_view text);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::filesystem::path path_;
  uint64_t cap_ = kDefaultCap;
  uint64_t size_ = 0;
};

}  // namespace engine
