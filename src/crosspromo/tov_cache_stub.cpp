// The cache file written as JSON until the binary form takes its place; same file, same rules (whole
// replacement through a temporary file, anything unreadable counts as no file).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "crosspromo/tov_cache.h"
#include "crosspromo/tov_json.h"
#include "platform/json_file.h"
#include "platform/services/application.h"

namespace TOV_Client {

namespace {
std::filesystem::path CacheFile() {
  return engine::Application::persistentDataPath() / "TOV_SettingsFile.tov";
}
}  // namespace

bool TOV_Ads::SaveTOV_DataFile(const TOV_Data& data) {
  const std::filesystem::path file = CacheFile();
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << ToJson(data).dump();
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (!ec) return true;
  std::filesystem::remove(temp, ec);
  return false;
}

std::optional<TOV_Data> TOV_Ads::GetData() {
  std::string bytes, error;
  if (!engine::ReadRegularFile(CacheFile(), 1u << 20, bytes, error)) return std::nullopt;
  engine::Json j;
  if (!engine::ParseJsonText(bytes, "cache", j, error)) return std::nullopt;
  TOV_Data data;
  if (!FromJson(j, data, error)) return std::nullopt;
  return data;
}

}  // namespace TOV_Client
