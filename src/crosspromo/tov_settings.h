#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crosspromo/tov_data.h"
#include "platform/engine.h"
#include "platform/render/texture.h"
#include "platform/services/http.h"
#include "platform/services/random.h"

namespace TOV_Client {

// The server the shipped build asks when its "TOV_Settings" resource leaves the addresses unset.
inline constexpr std::string_view kDefaultServer = "https://promo.example.com";

// The settings record "TOV_Settings" (content/resources/TOV_Settings.json).
struct TOV_Settings_Data {
  std::string gameName;
  std::string urlRemoteSettings = std::string(kDefaultServer) + "/wp-content/appsremotesettings/";
  std::string urlCreativesGroups = std::string(kDefaultServer) + "/wp-content/creatives/";
  std::string urlllApps = std::string(kDefaultServer) + "/wp-content/AppsList.txt";

  static void Declare(engine::Declaration<TOV_Settings_Data>& d);
};

// One ready icon card (never cached).
struct Ad_Details_Loaded {
  std::string label;
  std::string appURL;
  engine::Texture2D texture;
};

// `text` as one path segment: everything but letters, digits and "-._~" percent-encoded, so a value
// such as "../x" or "a/b?c" cannot leave its folder or start a query.
std::string EncodePathSegment(std::string_view text);

// Whether a store link from the server may be opened: http and https everywhere, and the phone's own
// store scheme ("market://" on Android, "itms-apps://" on iOS) when running as that phone.
bool IsOpenableStoreLink(std::string_view url);
// Opens `url` through the platform's link opener when IsOpenableStoreLink, else logs the refusal.
bool OpenStoreLink(std::string_view url, std::string_view who);

// The cross-promotion client: downloads the remote settings, the creative group and the apps list one
// after another, caches them, and keeps a small queue of icon cards of the maker's other apps.
class TOV_Settings : public engine::Component {
 public:
  static void Declare(engine::Declaration<TOV_Settings>& d);

  // ---- state (written only by the client) ----
  std::string error_;
  std::string isInitializing = "none";
  TOV_Settings_Data tOV_Settings_;
  bool isInitialized = false;
  std::optional<engine::Texture2D> texture_;
  TOV_Data tOV_Data_;
  std::deque<Ad_Details_Loaded> iconCached_Ads;
  int maxLimit_IconCached_Ads = 5;
  std::optional<TOV_Data> file_Data_Loaded;
  std::optional<std::vector<std::string>> targeted_Apps;
  std::string newGame;

  // ---- scene settings ----
  // The resource the settings record is read from.
  std::string settingsResource = "TOV_Settings";
  float connectTimeoutSeconds = 10;
  float downloadTimeoutSeconds = 30;
  // Icon downloads in flight at once; a rotation step that finds them all busy is skipped.
  int maxIconDownloads = 4;

  // ---- what the game calls ----
  std::optional<RemoteSettings_TOV> GetRemoteSettings();
  std::optional<Ad_Details_Loaded> GetIconGameAd();
  std::string GetRateGameLink();
  void ShowNewGameAd();
  std::string GetGameName() const { return tOV_Settings_.gameName; }

  // ---- the chain and the rotation ----
  void OnEnable() override;
  void InitRemoteSettings();
  void InitCreativeGroup();
  void InitAllAppsData();
  engine::Coroutine LoadFile(std::string url, std::string filename);
  // "AppRemoteSettings" for the settings file, "" for the other two, none after a failure.
  std::optional<std::string> ReadDataFiles(const std::string& text, const std::string& filename);
  void GetTargetedAdsList();
  bool IsAdValid(int index_);
  void CacheAllAds();
  void CacheIconAd();
  void UpdatePrefabForNextAd();
  engine::Coroutine LoadImage(AppData_Struct gameId);

  int IconDownloadsInFlight() const { return *iconDownloads_; }

 private:
  void ParseFailed(const std::string& filename, const std::string& reason);
  std::string StoreLinkOf(const AppData_Struct& app) const;
  const AppData_Struct* FindApp(const std::string& name) const;
  engine::HttpLimits Limits(size_t maxBytes) const;
  void NoteIconProblem(const std::string& url, const std::string& reason);

  std::set<std::string> loggedIconProblems_;
  std::shared_ptr<int> iconDownloads_ = std::make_shared<int>(0);
  // The rotation runs from the moment the apps list arrived, which the network decides: its picks
  // draw from a sequence of their own, so the game's (walkers, spawns) replays whatever the timing.
  engine::RandomStream iconPicks_;
};

}  // namespace TOV_Client
