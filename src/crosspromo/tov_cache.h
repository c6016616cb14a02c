#pragma once

// The cross-promotion cache file: the TOV_Data of the last completed download chain, kept in the
// data folder so the next start has the settings before any download finishes.

#include <filesystem>
#include <optional>
#include <string_view>

#include "crosspromo/tov_data.h"

namespace TOV_Client {

// The library's two cache-file operations. (The game component of the same name is another thing.)
class TOV_Ads {
 public:
  static constexpr std::string_view kFileName = "TOV_SettingsFile.tov";

  // The data folder + "/TOV_SettingsFile.tov".
  static std::filesystem::path FilePath();

  // Replaces the file whole: the bytes go to a temporary file in the same folder, which is flushed
  // to the disk and then renamed over the old one, so a kill at any moment leaves either the old
  // file or the new one. False (with an error line) when the data cannot be written; the old file
  // is then kept.
  static bool SaveTOV_DataFile(const TOV_Data& data);

  // The cached data; none when there is no file, and also when it is damaged, foreign or too large
  // (then with one error line giving the reason, not repeated while the reason stays the same).
  static std::optional<TOV_Data> GetData();
};

}  // namespace TOV_Client
