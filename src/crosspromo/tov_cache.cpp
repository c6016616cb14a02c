#include "crosspromo/tov_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "crosspromo/nrbf.h"
#include "platform/services/application.h"
#include "platform/services/log.h"

namespace TOV_Client {
namespace {

// The last reason a file was refused for: GetData may be asked often before the first download
// chain completes, and one damaged file is worth one line.
std::string& LastRefusal() {
  static std::string reason;
  return reason;
}

std::string Errno() {
  return std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The rename is on the disk only once the folder is; a failure here leaves a complete file either
// way, so it is not reported as a failed write.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// At most `cap` + 1 bytes, so a file that grew past the cap is seen without reading all of it.
bool ReadCapped(const std::filesystem::path& file, size_t cap, std::string& bytes, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot be opened: " + Errno();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "is not a regular file";
    return false;
  }
  bytes.clear();
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot be read: " + Errno();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > cap) break;
  }
  ::close(fd);
  return true;
}

std::string TempPrefix() {
  return "." + std::string(TOV_Ads::kFileName) + ".";
}

// A write killed half way leaves its temporary file; the next write clears them away.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().starts_with(TempPrefix())) stale.push_back(entry.path());
  for (const auto& file : stale) std::filesystem::remove(file, ec);
}

}  // namespace

std::filesystem::path TOV_Ads::FilePath() {
  return engine::Application::persistentDataPath() / kFileName;
}

bool TOV_Ads::SaveTOV_DataFile(const TOV_Data& data) {
  std::filesystem::path target = FilePath();
  auto fail = [&](const std::string& why) {
    engine::Log::Error("Could not write the cross-promotion cache " + target.string() + ": " + why);
    return false;
  };
  std::string error;
  std::optional<std::string> bytes = nrbf::Write(data, error);
  if (!bytes) return fail(error);
  std::filesystem::path folder = target.parent_path();
  if (!engine::Application::EnsureFolder(folder)) return fail("the folder cannot be made");

  RemoveStaleTemporaries(folder);
  std::string temp = (folder / (TempPrefix() + "XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("no temporary file: " + Errno());
  bool written = WriteAll(fd, *bytes);
  std::string why = written ? "" : "write: " + Errno();
  if (written && ::fsync(fd) != 0) {
    written = false;
    why = "fsync: " + Errno();
  }
  if (::close(fd) != 0 && written) {
    written = false;
    why = "close: " + Errno();
  }
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
    written = false;
    why = "rename: " + Errno();
  }
  if (!written) {
    ::unlink(temp.c_str());
    return fail(why);
  }
  SyncFolder(folder);
  LastRefusal().clear();
  return true;
}

std::optional<TOV_Data> TOV_Ads::GetData() {
  std::filesystem::path file = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;

  std::string bytes, error;
  std::optional<TOV_Data> data;
  if (ReadCapped(file, nrbf::Limits::kFileBytes, bytes, error)) data = nrbf::Read(bytes, error);
  if (data) {
    LastRefusal().clear();
    return data;
  }
  if (LastRefusal() != error) {
    LastRefusal() = error;
    engine::Log::Error("The cross-promotion cache " + file.string() + " is not used (" + error + ")");
  }
  return std::nullopt;
}

}  // namespace TOV_Client
