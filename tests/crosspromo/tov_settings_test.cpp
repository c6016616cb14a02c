/*
 * Runs the settings client against local servers, many of them hostile. The client fetches the
 * remote settings, then the creative group they name, then the apps list, and only a complete
 * chain replaces the cache file and starts the rotation that fetches icons into a queue. A failed
 * chain leaves the old cache in use, and error_ tells which step broke. Further tests cover later
 * starts from the cache, the limits of the queue and of parallel icon downloads, and which links
 * may be opened.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/storage_keys.h"
#include "crosspromo/promo_fixture.h"
#include "crosspromo/tov_cache.h"

namespace goo::promo_test {
namespace {

using engine::PlayerPrefs::GetInt;
using engine::PlayerPrefs::SetInt;
using promo::Hostile;

// Counts the entries that contain the text, not its occurrences, so a request path adds at most
// one.
int Count(const std::vector<std::string>& list, const std::string& text) {
  return static_cast<int>(std::count_if(
      list.begin(), list.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

// ---- the chain -------------------------------------------------------------------------------------

TEST_F(PromoTest, FirstStartWithNetworkDownloadsTheThreeFilesInTurnCachesThemAndQueuesIcons) {
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  WriteSettings(server.base());
  Boot();
  TOV_Client::TOV_Settings* client = Client();
  EXPECT_FALSE(client->isInitialized);
  // A single frame sends the first request; if the client waited for the answer inside the frame,
  // the checks below would find it further on.
  engine_->Frame(1.0 / 60);
  // The frame came back with the download still under way: nothing waits for the network.
  EXPECT_FALSE(client->isInitialized);
  EXPECT_EQ(client->isInitializing, "none");

  ASSERT_TRUE(RunUntil([&] { return client->isInitialized; }));
  EXPECT_EQ(client->isInitializing, "true");
  // After a success error_ is not empty: it holds the tag of the last step.
  EXPECT_EQ(client->error_, "AppsList");
  const auto requests = server.Requests();
  // At least three, because icon requests may already have followed; the check also guards the
  // indexing below.
  ASSERT_GE(requests.size(), 3u);
  // The game's name with its space as "_" for the file; the apps list compares the name with its space.
  EXPECT_EQ(requests[0], "/wp-content/appsremotesettings/Goo_Bridge.txt");
  EXPECT_EQ(requests[1], "/wp-content/creatives/main.txt");
  EXPECT_EQ(requests[2], "/wp-content/AppsList.txt");
  EXPECT_EQ(client->GetRateGameLink(), "https://store.example/goo");

  // The saved copy is compared with the one in memory, so a field that the file format loses would
  // show up here.
  std::optional<TOV_Client::TOV_Data> cached = TOV_Client::TOV_Ads::GetData();
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, client->tOV_Data_);
  EXPECT_EQ(cached->remoteSettings_TOV.admobGPAppID, "gp-app");
  ASSERT_TRUE(client->targeted_Apps);
  EXPECT_EQ(*client->targeted_Apps, (std::vector<std::string>{"Rope Ranger", "Sky Tiles"}))
      << "the game itself is left out";
  EXPECT_EQ(client->newGame, "Rope Ranger");

  ASSERT_TRUE(RunUntil([&] { return client->iconCached_Ads.size() >= 2; }));
  // Each call takes one card off the front of the queue, so the two cards come out in the order of
  // the group.
  auto first = client->GetIconGameAd();
  auto second = client->GetIconGameAd();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->label, "Rope Ranger");
  EXPECT_EQ(first->appURL, "https://store.example/rope");
  EXPECT_EQ(first->texture.width(), 8) << "of two pictures the first is always taken";
  EXPECT_EQ(second->label, "Sky Tiles");
  EXPECT_EQ(second->texture.width(), 10);
}

// Each case is a full run of its own with a cache saved beforehand. The chain may break at the
// first, second or last file, and in all cases the cache must keep its exact bytes and no icon may
// be queued.
TEST_F(PromoTest, FailedChainsLeaveTheCacheAsItWasAndSayWhyOnce) {
  struct Case {
    const char* name;
    Hostile hostile;
    const char* only;
    const char* error;   // error_ starts with this
    const char* logged;  // and the log holds this once
  };
  // The error is the step's tag with the request's own text joined on directly, hence
  // AppRemoteSettingsHTTP/1.1 500 with no gap. Where that text depends on the system, only the tag
  // is expected.
  const Case cases[] = {
      {"server error", Hostile::Error500, "", "Could not download file: AppRemoteSettingsHTTP/1.1 500",
       "Could not download file: AppRemoteSettings"},
      {"wrong types", Hostile::WrongTypes, "", "Could not parse config file", "Could not parse config file"},
      {"truncated apps list", Hostile::Truncated, "AppsList", "Could not parse config file",
       "Could not parse config file"},
      {"10 MB of JSON", Hostile::Huge, "", "Could not download file: AppRemoteSettingsthe response is larger",
       "Could not download file: AppRemoteSettings"},
      {"endless body", Hostile::Endless, "creatives",
       "Could not download file: CreativeGroupthe response is larger",
       "Could not download file: CreativeGroup"},
      {"redirect to a file", Hostile::RedirectFile, "", "Could not download file: AppRemoteSettings",
       "Could not download file: AppRemoteSettings"},
      {"one byte a second", Hostile::Slow, "AppsList", "Could not download file: AppsList",
       "Could not download file: AppsList"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier run's cache, which no failed chain may touch.
    TOV_Client::TOV_Data old;
    // No server sends this value, so finding it later proves that the old file is still the one
    // being read.
    old.remoteSettings_TOV.admobGPAppID = "from an earlier run";
    ASSERT_TRUE(TOV_Client::TOV_Ads::SaveTOV_DataFile(old));
    const std::string before = ReadCache();
    promo::PromoServer& server = Serve(c.hostile, c.only);
    WriteSite(server.base());
    WriteSettings(server.base());
    // Short limits let the slow case end after 1.5 s instead of outlasting the frames that
    // RunUntil allows.
    Boot(R"({"downloadTimeoutSeconds": 1.5, "connectTimeoutSeconds": 1})");
    // Clears what booting and earlier cases logged, so that the count of one below belongs to this
    // case alone.
    engine::Log::ClearMemory();
    ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
    // Half a second more, in which a second report or a late write to the cache would appear.
    RunFrames(30);
    EXPECT_EQ(Client()->isInitializing, "false");
    EXPECT_FALSE(Client()->isInitialized);
    // rfind from position 0 is a test for how the text starts: it gives 0 on a match at the front
    // and npos otherwise.
    EXPECT_EQ(Client()->error_.rfind(c.error, 0), 0u) << Client()->error_;
    EXPECT_EQ(LinesWith(c.logged), 1);
    EXPECT_EQ(ReadCache(), before);
    EXPECT_EQ(TOV_Client::TOV_Ads::GetData()->remoteSettings_TOV.admobGPAppID, "from an earlier run");
    EXPECT_TRUE(Client()->iconCached_Ads.empty());
    // The engine, its requests and the server all go before the next case, so a slow or endless
    // answer cannot reach the next client.
    engine_.reset();
    engine::Http::CancelAll();
    servers_.clear();
  }
}

TEST_F(PromoTest, NoNetworkOnTheFirstStartGivesNoSettings) {
  promo::PromoServer& server = Serve();
  const std::string base = server.base();
  // The chain has to fail at its very first request, which is why the error below carries the tag
  // of the remote settings.
  servers_.clear();  // nothing listens there any more
  WriteSettings(base);
  Boot();
  ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
  EXPECT_EQ(Client()->error_.rfind("Could not download file: AppRemoteSettings", 0), 0u) << Client()->error_;
  EXPECT_GT(Client()->error_.size(), std::string("Could not download file: AppRemoteSettings").size())
      << "the request's error text follows the tag";
  // The lookup below must log its own line, so the lines of the failed chain are dropped first.
  engine::Log::ClearMemory();
  EXPECT_FALSE(Client()->GetRemoteSettings());
  EXPECT_EQ(LinesWith("TOV SDK not initialize"), 1);
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));
}

TEST_F(PromoTest, AMissingGameNameStopsTheClientBeforeAnyDownload) {
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  WriteSettings(server.base(), "");
  Boot();
  // A fixed number of frames, because the state stays "none" here and waiting for ChainEnded would
  // only use up all its frames.
  RunFrames(20);
  EXPECT_EQ(LinesWith("Game Name Is missing"), 1);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Client()->isInitializing, "none");
}

// A creative group from the server that names a path stays one file name of the groups' folder.
TEST_F(PromoTest, ACreativeGroupNamingAPathCannotReachAnotherFile) {
  // The group name this server sends holds a slash. Left as it is, ../AppsList would climb out of
  // the creatives folder and fetch a file that does exist, so the chain would not stop at a 404.
  promo::PromoServer& server = Serve(Hostile::PathGroup);
  WriteSite(server.base());
  WriteSettings(server.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
  const auto requests = server.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1], "/wp-content/creatives/..%2FAppsList.txt");
  EXPECT_EQ(Client()->error_.rfind("Could not download file: CreativeGroupHTTP/1.1 404", 0), 0u)
      << Client()->error_;
  EXPECT_FALSE(Client()->isInitialized);

  // Letters, digits and the marks . _ - ~ stay as they are; other bytes become a percent sign and
  // two hex digits. This goes byte by byte, so the two UTF-8 bytes C3 A9 give %C3%A9.
  const struct {
    const char* in;
    const char* out;
  } encodings[] = {
      {"main", "main"},     {"a/b?c", "a%2Fb%3Fc"},       {"../x", "..%2Fx"},    {"two words", "two%20words"},
      {"#frag", "%23frag"}, {"v1.2_x-y~z", "v1.2_x-y~z"}, {"\xC3\xA9", "%C3%A9"}};
  for (const auto& e : encodings) EXPECT_EQ(TOV_Client::EncodePathSegment(e.in), e.out) << e.in;
}

TEST_F(PromoTest, ARedirectToAnotherPortIsFollowedOverHttp) {
  // The real server has to start first, as the one in front needs its port to redirect to.
  promo::PromoServer& real = Serve();
  promo::PromoServer& front = Serve(Hostile::RedirectPort, "", real.port());
  WriteSite(real.base());
  WriteSettings(front.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
  EXPECT_TRUE(Client()->isInitialized) << Client()->error_;
  // The settings name only the front server, so three text files arriving here mean that each
  // download of the chain was redirected.
  EXPECT_EQ(Count(real.Requests(), ".txt"), 3);
}

// ---- later starts --------------------------------------------------------------------------------

TEST_F(PromoTest, ALaterStartWithoutNetworkAnswersFromTheCache) {
  promo::PromoServer& server = Serve();
  const std::string base = server.base();
  WriteSite(base);
  WriteSettings(base);
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Client()->isInitialized; }));
  engine_.reset();
  servers_.clear();

  Boot();
  // Asked before the first frame of the new run, so the answer cannot come from a download.
  auto settings = Client()->GetRemoteSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->admobGPAppID, "gp-app");
  EXPECT_EQ(Client()->GetRateGameLink(), "https://store.example/goo");
  // The settings still name the stopped server, so this run's chain fails, and the cache has to
  // answer after that as well.
  ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
  EXPECT_EQ(Client()->isInitializing, "false");
  EXPECT_TRUE(Client()->GetRemoteSettings()) << "the failed chain left the cache alone";
}

TEST_F(PromoTest, ADamagedCacheFileCountsAsNone) {
  // Three kinds of damage: valid JSON of the wrong type, text that is no JSON, and an empty file.
  // Each must give no data rather than an exception or half-filled settings.
  for (const std::string& text :
       {std::string("{\"remoteSettings_TOV\": 5}"), std::string("not json"), std::string()}) {
    WriteFile(CacheFile(), text);
    EXPECT_FALSE(TOV_Client::TOV_Ads::GetData()) << text;
  }
}

// ---- the icon rotation ------------------------------------------------------------------------------

TEST_F(PromoTest, AStalePositionStartsTheRotationAgainAtTheFirstApp) {
  // The position is kept between runs, but the group can shrink. With two apps to promote, 7
  // points past the end.
  SetInt(goo::keys::lastAdLoaded_Tov, 7);
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  WriteSettings(server.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Client()->isInitialized; }));
  EXPECT_EQ(GetInt(goo::keys::lastAdLoaded_Tov), 1) << "reset to 0, fetched the first name, moved on";
  ASSERT_TRUE(RunUntil([&] { return !Client()->iconCached_Ads.empty(); }));
  EXPECT_EQ(Client()->iconCached_Ads.front().label, "Rope Ranger");
}

TEST_F(PromoTest, AGroupOfOnlyThisGameFetchesNoIconAndOpensNothing) {
  promo::PromoServer& server = Serve();
  // The game is never promoted to itself, so a group with only its own name leaves an empty list,
  // and the rotation has to cope with having no entry to pick.
  WriteSite(server.base(), {kGame});
  WriteSettings(server.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Client()->isInitialized; }));
  // 600 frames are 10 s of game time.
  RunFrames(600);  // several rotation steps
  EXPECT_EQ(Count(server.Requests(), "/icons/"), 0);
  EXPECT_TRUE(Client()->targeted_Apps && Client()->targeted_Apps->empty());
  Client()->ShowNewGameAd();
  EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

TEST_F(PromoTest, TheQueueHoldsAtMostSixCardsAndTwoPicturesAlwaysGiveTheFirst) {
  promo::PromoServer& server = Serve();
  // With one app in the group each step of the rotation lands on it again, so the queue fills with
  // six cards of the same app.
  WriteSite(server.base(), {"Rope Ranger"});
  WriteSettings(server.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return Client()->iconCached_Ads.size() >= 6; }, 6000));
  RunFrames(1200);  // 20 s: the full queue is only looked at
  EXPECT_EQ(Client()->iconCached_Ads.size(), 6u);
  // Exactly six fetches for six cards: had the full queue still downloaded and thrown the result
  // away, the count would be higher.
  EXPECT_EQ(Count(server.Requests(), "/icons/rope1.png"), 6);
  EXPECT_EQ(Count(server.Requests(), "/icons/rope2.png"), 0);
}

TEST_F(PromoTest, IconsThatAreNoPictureGiveNoCardAndOneLine) {
  // One icon is no picture at all and the other claims a huge size. Both are refused and reported,
  // but only once, although the rotation comes back to them.
  for (Hostile h : {Hostile::NotImage, Hostile::HugePng}) {
    promo::PromoServer& server = Serve(h);
    WriteSite(server.base(), {"Sky Tiles"});
    WriteSettings(server.base());
    Boot();
    engine::Log::ClearMemory();
    // Waits for three requests for the same icon, since a single visit could not show whether the
    // line is repeated.
    ASSERT_TRUE(RunUntil([&] { return Count(server.Requests(), "/icons/") >= 3; }));
    // The server notes a request before the client has handled the answer, so a few more frames
    // let the last one arrive.
    RunFrames(20);
    EXPECT_TRUE(Client()->iconCached_Ads.empty());
    EXPECT_EQ(Client()->error_, "Texture is null");
    EXPECT_EQ(LinesWith("icons/sky.png"), 1) << "one line for the broken icon, not one a visit";
    if (h == Hostile::HugePng) {
      // The refused dimensions have to appear in the log.
      EXPECT_EQ(LinesWith("30000x30000"), 1);
    }
    engine_.reset();
    engine::Http::CancelAll();
    servers_.clear();
  }
}

TEST_F(PromoTest, SlowIconsAreCappedInFlight) {
  // Only the icons are slow; the three files of the chain come at normal speed, so the rotation
  // can start.
  promo::PromoServer& server = Serve(Hostile::Slow, "/icons/");
  WriteSite(server.base());
  WriteSettings(server.base());
  // The long timeout keeps both slow downloads open for the whole test; if they expired, new ones
  // would take their place and the counts would not hold.
  Boot(R"({"downloadTimeoutSeconds": 60, "maxIconDownloads": 2})");
  ASSERT_TRUE(RunUntil([&] { return Client()->isInitialized; }));
  int most = 0;
  for (int i = 0; i < 900; ++i) {  // 15 s of rotation: five steps
    RunFrames(1);
    // The highest value of all frames is kept, as a single look at the end could miss a short
    // peak.
    most = std::max(most, Client()->IconDownloadsInFlight());
  }
  EXPECT_EQ(most, 2);
  // Steps that find both places taken send nothing, so five steps still make only two requests.
  EXPECT_EQ(Count(server.Requests(), "/icons/"), 2);
}

// ---- links -----------------------------------------------------------------------------------------

TEST_F(PromoTest, OnlyWebLinksFromTheServerAreOpened) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {{"https://store.example/a", true}, {"http://store.example/a", true},
               {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
               {"market://details?id=x", false},  {"", false}};
  // The return value and the list of opened links must agree: a refused link gives false and
  // leaves the list empty.
  for (const auto& c : cases) {
    engine::Application::ClearOpenedUrls();
    EXPECT_EQ(TOV_Client::OpenStoreLink(c.url, "test"), c.opened) << c.url;
    EXPECT_EQ(engine::Application::OpenedUrls().size(), c.opened ? 1u : 0u) << c.url;
  }
  engine::AppConfig phone;
  phone.dataPath = dir_ / "data";
  // The market scheme, refused above, is allowed once the platform is Android, whereas the
  // itms-apps scheme is still refused there.
  phone.platform = engine::RuntimePlatform::Android;
  engine::Application::Configure(phone);
  EXPECT_TRUE(TOV_Client::IsOpenableStoreLink("market://details?id=x"));
  EXPECT_FALSE(TOV_Client::IsOpenableStoreLink("itms-apps://x"));
}

TEST_F(PromoTest, TheHttpServiceRefusesOtherSchemesWithoutReachingTheNetwork) {
  for (const char* url : {"file:///etc/passwd", "ftp://example.com/x", "gopher://x", ""}) {
    auto r = engine::Http::Get(url);
    // Done straight after the call, with no frame and no Poll in between, so the refusal happens
    // before a transfer starts. The empty address counts as a refused one too.
    EXPECT_TRUE(r->isDone()) << url;
    EXPECT_TRUE(r->isNetworkError()) << url;
  }
  EXPECT_EQ(engine::Http::InFlight(), 0u);
}

}  // namespace
}  // namespace goo::promo_test
