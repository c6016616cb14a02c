/*
 * Gives the tests a small promotion site on local servers and an engine that can be started
 * several times on one data folder. The usual order is Serve, WriteSite, WriteSettings, Boot and
 * then RunUntil: the server has to start first because its address is written into the site's and
 * the settings' files. Boot hooks the HTTP service into the frame loop, so downloads advance only
 * while frames run. Everything lies under the dir_ that the base class provides.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_components.h"
#include "crosspromo/set_native_ad.h"
#include "crosspromo/tov_ads.h"
#include "crosspromo/tov_json.h"
#include "crosspromo/tov_settings.h"
#include "platform/player_prefs.h"
#include "platform/render/png.h"
#include "platform/resources.h"
#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "platform/services/http.h"
#include "promo_server.h"
#include "support/store_fixture.h"

namespace goo::promo_test {

// The run-long objects of the splash scene: the client under TOV_Ads, the ads object switched off until
// TOV_Ads turns it on, and a card (inactive until a test shows it).
inline std::string SplashScene(const std::string& clientSettings = "{}") {
  // clientSettings is pasted in as raw JSON text, so it must be a complete object; anything else
  // breaks the whole scene.
  return R"({"objects": [
 {"id": "tov", "name": "TOV", "components": [{"type": "TOV_Ads", "settings": {
   "TOV_Settings_instance": {"ref": "client"}, "adsManager": {"ref": "ads"}}}]},
 {"id": "client", "name": "Client", "components": [{"type": "TOV_Settings", "id": "clientc", "settings": )" +
         clientSettings + R"(}]},
 {"id": "ads", "name": "Ads", "active": false, "components": [{"type": "AdsManager", "settings": {
   "tOV_Ads": {"ref": "tov"}}}]},
 {"id": "card", "name": "Card", "active": false, "components": [{"type": "SetNativeAd", "settings": {
   "adHolder": {"ref": "holder"}, "productIcon": {"ref": "icon"}, "productName": {"ref": "label"}}}],
  "children": [{"id": "holder", "name": "Holder", "children": [
    {"id": "icon", "name": "Icon", "components": [{"type": "Image"}]},
    {"id": "label", "name": "Label", "components": [{"type": "Text"}]}]}]}]})";
}

// A promotion site in a temporary folder, the servers that serve it, and runs of the game against them.
class PromoTest : public testing_support::BuildTest {
 protected:
  // The space matters: the settings file on the site is named Goo_Bridge.txt, while the apps list
  // and the group hold the name with its space.
  static constexpr const char* kGame = "Goo Bridge";

  void SetUp() override {
    BuildTest::SetUp();
    RegisterGameComponents();
    // Resources, analytics, opened links and the application settings belong to the process, not
    // to the engine, so what an earlier test left there has to be dropped before this one starts.
    engine::Resources::ClearCache();
    engine::Analytics::ResetForTests();
    engine::Application::ClearOpenedUrls();
    engine::AppConfig config;
    config.dataPath = dir_ / "data";
    engine::Application::Configure(config);
    site_ = dir_ / "site";
  }
  void TearDown() override {
    // The engine goes first, so no component is left to start or await a request; then the open
    // requests are cancelled, and only then do the servers they talk to stop.
    engine_.reset();
    engine::Http::CancelAll();
    servers_.clear();
    engine::Resources::ClearCache();
    engine::Application::ClearOpenedUrls();
    // Puts the default configuration back, so that no later test uses a data path inside this
    // test's folder or a platform it has set.
    engine::Application::Configure(engine::AppConfig{});
    BuildTest::TearDown();
  }

  promo::PromoServer& Serve(promo::Hostile hostile = promo::Hostile::None, const std::string& only = "",
                            int redirectPort = 0) {
    promo::ServerOptions o;
    o.folder = site_;
    o.hostile = hostile;
    o.only = only;
    o.redirectPort = redirectPort;
    // The vector holds pointers, so a returned reference stays good when more servers are added.
    // It ends with servers_.clear(), so a test that needs the address afterwards copies base()
    // first.
    servers_.push_back(std::make_unique<promo::PromoServer>(o));
    std::string error;
    EXPECT_TRUE(servers_.back()->Start(error)) << error;
    return *servers_.back();
  }

  void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line can read it.
    std::ofstream(p, std::ios::binary) << text;
  }
  void WriteIcon(const std::string& name, int side) {
    engine::RgbaImage img;
    img.width = img.height = side;
    // Four bytes a pixel, all 200: a side of 8 gives 256 bytes. Tests tell the icons apart by
    // their side alone.
    img.pixels.assign(static_cast<size_t>(side) * side * 4, 200);
    std::filesystem::create_directories(site_ / "icons");
    std::string error;
    // ASSERT_TRUE leaves only this helper; the test that called it goes on with the failure
    // recorded.
    ASSERT_TRUE(engine::WritePng(site_ / "icons" / name, img, error)) << error;
  }

  // The site: this game and two others, one with two pictures; icons at `iconBase`.
  void WriteSite(const std::string& iconBase,
                 const std::vector<std::string>& group = {kGame, "Rope Ranger", "Sky Tiles"}) {
    // Each identifier has a value of its own, so one that lands under the wrong key is noticed.
    // The two native ones stay empty.
    TOV_Client::RemoteSettings_TOV r;
    r.unityAdsIOS = "ios-video";
    r.unityAdsGP = "gp-video";
    r.admobIOSAppID = "ios-app";
    r.admobIOSInterstitial = "ios-inter";
    r.admobIOSRewarded = "ios-rewarded";
    r.admobIOSBanner = "ios-banner";
    r.admobGPAppID = "gp-app";
    r.admobGPInterstitial = "gp-inter";
    r.admobGPRewarded = "gp-rewarded";
    r.admobGPBanner = "gp-banner";
    // This names the group file, so it has to match main.txt below.
    r.creativeGroup = "main";
    WriteFile(site_ / "wp-content/appsremotesettings/Goo_Bridge.txt", TOV_Client::ToJson(r).dump());
    TOV_Client::CreativeGroup g;
    g.appNames_GP = group;
    g.appNames_IOS = group;
    WriteFile(site_ / "wp-content/creatives/main.txt", TOV_Client::ToJson(g).dump());
    TOV_Client::AppsList apps;
    // The game's own entry carries the link for rating it and has no pictures. Rope Ranger has
    // two, so a test can see which one is fetched.
    apps.gameList = {
        {kGame, "https://store.example/goo", "https://apps.example/goo", {}},
        {"Rope Ranger",
         "https://store.example/rope",
         "https://apps.example/rope",
         {iconBase + "/icons/rope1.png", iconBase + "/icons/rope2.png"}},
        {"Sky Tiles", "https://store.example/sky", "https://apps.example/sky", {iconBase + "/icons/sky.png"}},
    };
    WriteFile(site_ / "wp-content/AppsList.txt", TOV_Client::ToJson(apps).dump());
    WriteIcon("rope1.png", 8);
    WriteIcon("rope2.png", 9);
    WriteIcon("sky.png", 10);
  }

  void WriteSettings(const std::string& base, const std::string& game = kGame) {
    // The first two addresses end in a slash because the client adds a file name to them; the last
    // one is already a whole file.
    engine::Json s = {{"gameName", game},
                      {"urlRemoteSettings", base + "/wp-content/appsremotesettings/"},
                      {"urlCreativesGroups", base + "/wp-content/creatives/"},
                      {"urlllApps", base + "/wp-content/AppsList.txt"}};
    Write("resources/TOV_Settings.json", engine::Json{{"type", "TOV_Settings_Data"}, {"settings", s}}.dump());
    // Without this a settings file loaded earlier in the test would be used again in place of the
    // new one.
    engine::Resources::ClearCache();
  }

  // A new run of the game (a new engine on the same store and data folder), in the splash scene.
  void Boot(
      const std::string& clientSettings = R"({"downloadTimeoutSeconds": 5, "connectTimeoutSeconds": 2})") {
    UseBuild({"splash"}, {{"splash", SplashScene(clientSettings)}});
    // Requests finish inside Poll, so without this call in each frame no download would ever be
    // seen to end.
    engine_->AddFramePoll(&engine::Http::Poll);
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(0, &error)) << error;
  }

  // Frames of 1/60 s until `done` holds (a short real pause between frames lets the servers answer);
  // false when it never did within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame. The default of 3000 frames is 50 s of game time but can take as little
    // as about 6 s of real time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine_->Frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
      engine_->Frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Looked up afresh on each call, because Boot replaces the engine and its objects; a pointer
  // kept from an earlier run must not be used after that.
  TOV_Client::TOV_Settings* Client() const {
    return engine_->FindByPath("Client")->GetComponent<TOV_Client::TOV_Settings>();
  }
  TOV_Ads* Ads() const { return engine_->FindByPath("TOV")->GetComponent<TOV_Ads>(); }
  engine::GameObject* AdsObject() const { return engine_->FindByPath("Ads"); }
  // The state is "none" until the downloads end and then "true" or "false", so this holds after a
  // failure as well as after a success.
  bool ChainEnded() const { return Client()->isInitializing != "none"; }

  int LinesWith(const std::string& text) const {
    int n = 0;
    // A line counts once however often the text occurs in it. Lines logged before the step under
    // test count too, unless the test clears the log first.
    for (const auto& l : engine::Log::Lines()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  std::filesystem::path CacheFile() const { return dir_ / "data" / "TOV_SettingsFile.tov"; }
  // A missing file reads as an empty string, the same as an empty file.
  std::string ReadCache() const {
    std::ifstream in(CacheFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path site_;
  std::vector<std::unique_ptr<promo::PromoServer>> servers_;
};

}  // namespace goo::promo_test
