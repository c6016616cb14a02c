#pragma once

#include <optional>

#include "crosspromo/tov_data.h"

namespace TOV_Client {

// The cache file "TOV_SettingsFile.tov" in the data folder: the data of the last download chain that
// completed, so the next start has the remote settings before any download ends.
class TOV_Ads {
 public:
  // Replaces the file whole; false when it could not be written (the old file is kept).
  static bool SaveTOV_DataFile(const TOV_Data& data);
  // The cached data; none for no file, or a file that is damaged or holds something else.
  static std::optional<TOV_Data> GetData();
};

}  // namespace TOV_Client
