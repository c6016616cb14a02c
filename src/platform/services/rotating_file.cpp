#include "platform/services/rotating_file.h"

#include <system_error>

namespace engine {

bool RotatingFile::Open(const std::filesystem::path& path, uint64_t cap) {
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "a"));
  if (!file) return false;
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  file_ = std::move(file);
  path_ = path;
  cap_ = cap > 0 ? cap : kDefaultCap;
  size_ = ec ? 0 : size;
  return true;
}

void RotatingFile::Close() {
  file_.reset();
}

void RotatingFile::Write(std::string_view text) {
  if (!file_) return;
  if (size_ > 0 && size_ + text.size() > cap_) {
    file_.reset();
    std::filesystem::path old = path_;
    old += ".1";
    std::error_code ec;
    std::filesystem::rename(path_, old, ec);
    // When the move fails the file goes on growing rather than losing lines: a full file is
    // better than a silent log.
    file_.reset(std::fopen(path_.c_str(), "a"));
    if (!file_) return;
    size_ = ec ? size_ : 0;
  }
  std::fwrite(text.data(), 1, text.size(), file_.get());
  std::fflush(file_.get());
  size_ += text.size();
}

}  // namespace engine
