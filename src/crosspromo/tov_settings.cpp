/*
 * Runs the cross-promotion client: a chain of three downloads, then a rotation that keeps a queue
 * of icon cards filled. LoadFile fetches a file, and ReadDataFiles stores it and starts the next,
 * since the second address depends on the first answer. After the third, the data is saved, read
 * back into file_Data_Loaded, and the rotation starts. Answers and rotation read file_Data_Loaded,
 * while tOV_Data_ collects the downloads. CacheAllAds schedules itself again, LoadImage adds cards
 * at the back and GetIconGameAd takes them from the front.
 */
#include "crosspromo/tov_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/storage_keys.h"
#include "crosspromo/tov_cache.h"
#include "crosspromo/tov_json.h"
#include "platform/json_file.h"
#include "platform/player_prefs.h"
#include "platform/resources.h"
#include "platform/services/application.h"
#include "platform/services/log.h"

namespace TOV_Client {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Zero, negative, infinite and NaN settings give the fallback. The cap of an hour comes before the
// cast, so a huge setting cannot overflow: 2.5 gives 2500 and 5000 gives 3600000.
long Milliseconds(float seconds, long fallback) {
  if (!std::isfinite(seconds) || seconds <= 0) return fallback;
  return static_cast<long>(std::min(seconds, 3600.0f) * 1000);
}

}  // namespace

void TOV_Settings_Data::Declare(engine::Declaration<TOV_Settings_Data>& d) {
  d.Field("gameName", &TOV_Settings_Data::gameName)
      .Field("urlRemoteSettings", &TOV_Settings_Data::urlRemoteSettings)
      .Field("urlCreativesGroups", &TOV_Settings_Data::urlCreativesGroups)
      .Field("urlllApps", &TOV_Settings_Data::urlllApps);
}

std::string EncodePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a byte above 127 taken as a negative char would break isalnum and index
  // before kHex. Each UTF-8 byte gets its own group; a slash, 0x2F, splits into 2 and 15 and
  // becomes %2F.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool IsOpenableStoreLink(std::string_view url) {
  if (StartsWith(url, "http://") || StartsWith(url, "https://")) return true;
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android:
      return StartsWith(url, "market://");
    case engine::RuntimePlatform::IPhonePlayer:
      return StartsWith(url, "itms-apps://");
    default:
      return false;
  }
}

bool OpenStoreLink(std::string_view url, std::string_view who) {
  if (!IsOpenableStoreLink(url)) {
    engine::Log::Error(std::string(who) + ": store link " + engine::QuoteText(url) +
                       " is not a web or store address; not opened");
    return false;
  }
  return engine::Application::OpenURL(url);
}

void TOV_Settings::Declare(engine::Declaration<TOV_Settings>& d) {
  d.Field("maxLimit_IconCached_Ads", &TOV_Settings::maxLimit_IconCached_Ads, engine::Within(0, 1000))
      .Field("settingsResource", &TOV_Settings::settingsResource)
      .Field("connectTimeoutSeconds", &TOV_Settings::connectTimeoutSeconds, engine::Above(0, 3600))
      .Field("downloadTimeoutSeconds", &TOV_Settings::downloadTimeoutSeconds, engine::Above(0, 3600))
      .Field("maxIconDownloads", &TOV_Settings::maxIconDownloads, engine::Within(1, 64))
      .Method("CacheAllAds", &TOV_Settings::CacheAllAds);
}

engine::HttpLimits TOV_Settings::Limits(size_t maxBytes) const {
  engine::HttpLimits limits;
  limits.connectTimeoutMs = Milliseconds(connectTimeoutSeconds, limits.connectTimeoutMs);
  limits.totalTimeoutMs = Milliseconds(downloadTimeoutSeconds, limits.totalTimeoutMs);
  limits.maxBodyBytes = maxBytes;
  return limits;
}

// ---- the download chain ------------------------------------------------------------------------------

void TOV_Settings::OnEnable() {
  if (const TOV_Settings_Data* loaded = engine::Resources::Load<TOV_Settings_Data>(settingsResource))
    tOV_Settings_ = *loaded;
  InitRemoteSettings();
}

void TOV_Settings::InitRemoteSettings() {
  isInitialized = false;
  if (tOV_Settings_.gameName.empty()) {
    engine::Log::Error("Game Name Is missing");
    return;
  }
  // Changed in a copy: "My Game" asks for My_Game.txt, but gameName keeps its space because
  // FindApp and GetTargetedAdsList compare it with the names in the lists.
  std::string file = tOV_Settings_.gameName;
  std::replace(file.begin(), file.end(), ' ', '_');
  StartCoroutine(LoadFile(tOV_Settings_.urlRemoteSettings + file + ".txt", "AppRemoteSettings"));
}

void TOV_Settings::InitCreativeGroup() {
  // The group's name comes from the server: encoded, it can only ever name a file of that folder.
  StartCoroutine(LoadFile(tOV_Settings_.urlCreativesGroups +
                              EncodePathSegment(tOV_Data_.remoteSettings_TOV.creativeGroup) + ".txt",
                          "CreativeGroup"));
}

void TOV_Settings::InitAllAppsData() {
  StartCoroutine(LoadFile(tOV_Settings_.urlllApps, "AppsList"));
}

// The texts are taken by value because the coroutine goes on after its caller has returned, when
// references could dangle. filename is no path but the step's tag, by which ReadDataFiles picks
// the record to fill.
engine::Coroutine TOV_Settings::LoadFile(std::string url, std::string filename) {
  std::shared_ptr<engine::HttpRequest> request =
      engine::Http::Get(url, Limits(engine::HttpLimits::kTextBytes));
  // The frame's `request` keeps it alive and the condition only looks: with GCC 12 a shared pointer
  // captured in the co_await's temporary was released early (a damaged body, then heap corruption).
  const engine::HttpRequest* pending = request.get();
  co_await engine::WaitUntil([pending] { return pending->isDone(); });
  // A failed download ends the chain here: no later step starts, and isInitialized stays false
  // until a newly started chain completes.
  if (!request->succeeded()) {
    error_ = "Could not download file: " + filename + request->error();
    isInitializing = "false";
    engine::Log::Error(error_);
    co_return;
  }
  ReadDataFiles(request->body(), filename);
}

void TOV_Settings::ParseFailed(const std::string& filename, const std::string& reason) {
  error_ = "Could not parse config file";
  isInitializing = "false";
  engine::Log::Error("Could not parse config file");
  engine::Log::Info("TOV_Settings: " + filename + ": " + reason);
}

std::optional<std::string> TOV_Settings::ReadDataFiles(const std::string& text, const std::string& filename) {
  std::string reason;
  if (filename == "AppRemoteSettings") {
    if (!ReadJson(text, tOV_Data_.remoteSettings_TOV, reason)) {
      ParseFailed(filename, reason);
      return std::nullopt;
    }
    InitCreativeGroup();
    return "AppRemoteSettings";
  }
  if (filename == "CreativeGroup") {
    if (!ReadJson(text, tOV_Data_.creativeGroup, reason)) {
      ParseFailed(filename, reason);
      return std::nullopt;
    }
    // On success error_ holds the name of the step reached, so a text in it does not by itself
    // mean a failure.
    error_ = "CreativeGroups";
    InitAllAppsData();
    return "";
  }
  if (filename == "AppsList") {
    if (!ReadJson(text, tOV_Data_.appsList, reason)) {
      ParseFailed(filename, reason);
      return std::nullopt;
    }
    error_ = "AppsList";
    if (!TOV_Ads::SaveTOV_DataFile(tOV_Data_)) {
      ParseFailed(filename, "the cache file could not be written");
      return std::nullopt;
    }
    // From here on answers come from what the file really holds. This must be set before
    // CacheAllAds: a target list built without it would be empty, and IsAdValid does not build the
    // list twice.
    file_Data_Loaded = TOV_Ads::GetData();
    if (!file_Data_Loaded) {
      ParseFailed(filename, "the cache file just written could not be read back");
      return std::nullopt;
    }
    // A chain run again (the component enabled anew) takes over the one loop, not a second one.
    CancelInvoke("CacheAllAds");
    CacheAllAds();
    isInitialized = true;
    isInitializing = "true";
    return "";
  }
  ParseFailed(filename, "no such file of the chain");
  return std::nullopt;
}

// ---- answers -------------------------------------------------------------------------------------------

std::optional<RemoteSettings_TOV> TOV_Settings::GetRemoteSettings() {
  // Until the chain completes, each call reads the cache file anew. Keeping the result also serves
  // FindApp, so GetRateGameLink can answer from the cache if it is called after this.
  if (isInitialized && file_Data_Loaded) return file_Data_Loaded->remoteSettings_TOV;
  file_Data_Loaded = TOV_Ads::GetData();
  if (file_Data_Loaded) return file_Data_Loaded->remoteSettings_TOV;
  engine::Log::Error("TOV SDK not initialize");
  return std::nullopt;
}

std::optional<Ad_Details_Loaded> TOV_Settings::GetIconGameAd() {
  if (iconCached_Ads.empty()) return std::nullopt;
  Ad_Details_Loaded card = std::move(iconCached_Ads.front());
  iconCached_Ads.pop_front();
  return card;
}

std::string TOV_Settings::StoreLinkOf(const AppData_Struct& app) const {
  return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer ? app.appStoreLink
                                                                                  : app.playStoreLink;
}

// The pointer leads into file_Data_Loaded and dies when that is replaced, so it must not be held
// across a co_await. Names must match exactly, and the first of two equal ones wins.
const AppData_Struct* TOV_Settings::FindApp(const std::string& name) const {
  if (!file_Data_Loaded) return nullptr;
  for (const auto& app : file_Data_Loaded->appsList.gameList)
    if (app.name == name) return &app;
  return nullptr;
}

std::string TOV_Settings::GetRateGameLink() {
  const AppData_Struct* app = FindApp(tOV_Settings_.gameName);
  return app ? StoreLinkOf(*app) : std::string();
}

void TOV_Settings::ShowNewGameAd() {
  if (newGame.empty()) return;
  if (const AppData_Struct* app = FindApp(newGame)) OpenStoreLink(StoreLinkOf(*app), "TOV_Settings");
}

// ---- the icon rotation --------------------------------------------------------------------------------

void TOV_Settings::GetTargetedAdsList() {
  std::vector<std::string> list;
  if (file_Data_Loaded)
    list = engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer
               ? file_Data_Loaded->creativeGroup.appNames_IOS
               : file_Data_Loaded->creativeGroup.appNames_GP;
  // The game does not advertise itself: for gameName "B", ["A", "B", "C"] becomes ["A", "C"] and
  // newGame "A". An empty list leaves newGame as it was.
  auto self = std::find(list.begin(), list.end(), tOV_Settings_.gameName);
  if (self != list.end()) list.erase(self);
  if (!list.empty()) newGame = list.front();
  targeted_Apps = std::move(list);
}

// More than a check: it builds the target list at first need and puts a stored position outside it
// back to 0, such as 7 in a list of 5. After true, CacheIconAd can index without a test of its
// own.
bool TOV_Settings::IsAdValid(int /*index_*/) {
  if (!targeted_Apps) {
    engine::Log::Info("targeted_Apps is null initializing again wait...");
    GetTargetedAdsList();
  }
  if (targeted_Apps->empty()) return false;
  const int stored = engine::PlayerPrefs::GetInt(goo::keys::lastAdLoaded_Tov, 0);
  // A negative position (a damaged store) would index before the list.
  if (stored < 0 || static_cast<size_t>(stored) >= targeted_Apps->size())
    engine::PlayerPrefs::SetInt(goo::keys::lastAdLoaded_Tov, 0);
  return true;
}

void TOV_Settings::CacheAllAds() {
  // The limit itself still lets a fetch start: with 5, that happens at 5 cards and pauses at 6.
  // Downloads under way are not in the queue yet, so it can grow past that.
  if (static_cast<int>(iconCached_Ads.size()) <= maxLimit_IconCached_Ads) {
    CacheIconAd();
    Invoke("CacheAllAds", 3);
  } else {
    Invoke("CacheAllAds", 10);
  }
}

void TOV_Settings::CacheIconAd() {
  // Every slow server would otherwise add one more open download each step.
  if (*iconDownloads_ >= maxIconDownloads) return;
  if (!IsAdValid(0)) return;
  const int at = engine::PlayerPrefs::GetInt(goo::keys::lastAdLoaded_Tov, 0);
  const std::string& name = (*targeted_Apps)[static_cast<size_t>(at)];
  const AppData_Struct* app = FindApp(name);
  // The delayed call goes on while the object is inactive; a coroutine cannot be started then.
  if (app && gameObject()->activeInHierarchy()) StartCoroutine(LoadImage(*app));
  // Steps on even when no download was started, so a name missing from the apps list cannot hold
  // up the rotation.
  UpdatePrefabForNextAd();
}

void TOV_Settings::NoteIconProblem(const std::string& url, const std::string& reason) {
  // The rotation comes back to a broken icon every few seconds: one line says so, not one a visit.
  if (loggedIconProblems_.size() >= 64 || !loggedIconProblems_.insert(url).second) return;
  engine::Log::Info("TOV_Settings: icon " + engine::QuoteText(url) + ": " + reason);
}

void TOV_Settings::UpdatePrefabForNextAd() {
  const int next = engine::PlayerPrefs::GetInt(goo::keys::lastAdLoaded_Tov, 0) + 1;
  // With three targets the position goes 0, 1, 2, 0; being stored, it carries on in the next run.
  const bool wraps = !targeted_Apps || next < 0 || static_cast<size_t>(next) >= targeted_Apps->size();
  engine::PlayerPrefs::SetInt(goo::keys::lastAdLoaded_Tov, wraps ? 0 : next);
}

// gameId is a copy because file_Data_Loaded may be replaced while the download runs.
engine::Coroutine TOV_Settings::LoadImage(AppData_Struct gameId) {
  if (gameId.imageUrls.empty()) co_return;
  const int count = static_cast<int>(gameId.imageUrls.size());
  const int pick = iconPicks_.Range(0, count - 1);
  // Held by the coroutine's frame, so a download ended by the object's end is counted out too.
  struct InFlight {
    // Sharing the counter keeps it valid even if the frame is torn down after the component's own
    // members are gone.
    std::shared_ptr<int> n;
    explicit InFlight(std::shared_ptr<int> c) : n(std::move(c)) { ++*n; }
    ~InFlight() { --*n; }
  } inFlight(iconDownloads_);
  std::shared_ptr<engine::HttpRequest> request =
      engine::Http::Get(gameId.imageUrls[static_cast<size_t>(pick)], Limits(engine::HttpLimits::kImageBytes));
  // The frame's `request` keeps it alive and the condition only looks: with GCC 12 a shared pointer
  // captured in the co_await's temporary was released early (a damaged body, then heap corruption).
  const engine::HttpRequest* pending = request.get();
  co_await engine::WaitUntil([pending] { return pending->isDone(); });
  const std::string& url = request->url();
  if (!request->succeeded()) {
    error_ = "Could not download creative " + request->error();
    NoteIconProblem(url, request->error());
    co_return;
  }
  std::string reason;
  std::optional<engine::Texture2D> texture = engine::Texture2D::Decode(request->body(), gameId.name, reason);
  if (!texture) {
    error_ = "Texture is null";
    NoteIconProblem(url, reason);
    co_return;
  }
  // Copied before the next line moves the texture into the card; the other way round texture_
  // would get a moved-from value.
  texture_ = texture;
  // Cards queue in the order their downloads finish, which need not be that of the rotation.
  iconCached_Ads.push_back(Ad_Details_Loaded{gameId.name, StoreLinkOf(gameId), std::move(*texture)});
}

}  // namespace TOV_Client
