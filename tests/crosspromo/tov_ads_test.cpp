/*
 * Runs the game's start against a local promotion server and checks when ad identifiers are
 * stored, when the ads object goes active and what the promotion card shows. A test prepares
 * preferences, site files and settings first, then calls Boot and steps frames, because the start
 * reads what it finds at that point. Stored preferences carry state from one start to the next
 * within a test, while engine_ is reset to play a restart. Downloads take an unknown number of
 * frames, so tests wait for them with RunUntil and use fixed frame counts for what must happen at
 * once or not at all.
 */
#include <gtest/gtest.h>

#include "core/storage_keys.h"
#include "crosspromo/promo_fixture.h"
#include "screens/new_game.h"

namespace goo::promo_test {
namespace {

using engine::PlayerPrefs::GetInt;
using engine::PlayerPrefs::GetString;
using engine::PlayerPrefs::HasKey;

// The small lookups below search the scene on each call, so they stay right after a test resets
// engine_ and boots again. They need a booted scene that contains the card.
class TovAdsTest : public PromoTest {
 protected:
  // A player who answered the consent popup on an earlier launch, unless a test says otherwise.
  void SetUp() override {
    PromoTest::SetUp();
    // Set after the base SetUp, so this value stands whatever that does to the preferences. With 0
    // in its place the ads object stays off, as the consent test shows.
    engine::PlayerPrefs::SetInt(keys::ConsentPopUp, 2);
  }
  // The "Native" events sent so far, as "parameter=value".
  static std::vector<std::string> NativeEvents() {
    // Keeps the order of sending and drops events of other names. An entry reads like
    // "Rope_Ranger=Show", and a missing field counts as empty.
    std::vector<std::string> out;
    for (const auto& e : engine::Analytics::Events())
      if (e.value("name", "") == "Native")
        out.push_back(e.value("parameter", "") + "=" + e.value("value", ""));
    return out;
  }
  SetNativeAd* Card() const { return engine_->FindByPath("Card")->GetComponent<SetNativeAd>(); }
  engine::GameObject* Holder() const { return engine_->FindByPath("Card/Holder"); }
  std::string Label() const {
    return engine_->FindByPath("Card/Holder/Label")->GetComponent<engine::Text>()->text;
  }
};

TEST_F(TovAdsTest, FirstStartWithoutNetworkWritesNothingAndKeepsTheAdsOff) {
  promo::PromoServer& server = Serve();
  // The server is started only to get an address that stops answering once it is gone. The base is
  // copied first because the reference dies with servers_.clear().
  const std::string base = server.base();
  servers_.clear();
  WriteSettings(base);
  Boot();
  ASSERT_TRUE(RunUntil([&] { return ChainEnded(); }));
  // Runs on after the chain has ended, so that a late write or activation would still be caught.
  RunFrames(60);
  EXPECT_EQ(GetInt(keys::Initiilzed), 0);
  // HasKey tells a key that was never written from one written as an empty string, which GetString
  // would not.
  EXPECT_FALSE(HasKey(keys::AndriodAppId));
  EXPECT_FALSE(HasKey(keys::RateURL));
  EXPECT_FALSE(AdsObject()->activeSelf());
  EXPECT_EQ(TOV_Ads::FromAdsFacade(), nullptr);
}

TEST_F(TovAdsTest, FirstStartWithNetworkWritesTheIdentifiersThenSwitchesTheAdsOnAndALaterStartUsesTheCache) {
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  WriteSettings(server.base());
  Boot();
  // Straight after Boot the ads must still be off, which shows that the activation below waits for
  // the download.
  EXPECT_FALSE(AdsObject()->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return AdsObject()->activeSelf(); }));
  EXPECT_EQ(GetInt(keys::Initiilzed), 1);
  // Covers both platforms, since the identifiers of each are stored whichever one the game runs
  // on.
  const std::pair<std::string_view, const char*> expected[] = {{keys::AndriodAppId, "gp-app"},
                                                               {keys::IosAppId, "ios-app"},
                                                               {keys::AndriodBanner, "gp-banner"},
                                                               {keys::IosBanner, "ios-banner"},
                                                               {keys::AndriodInterstitial, "gp-inter"},
                                                               {keys::IosInterstitial, "ios-inter"},
                                                               {keys::AndroidRewarded, "gp-rewarded"},
                                                               {keys::IosRewarded, "ios-rewarded"},
                                                               {keys::Andriod_UAds, "gp-video"},
                                                               {keys::Ios_UAds, "ios-video"},
                                                               {keys::RateURL, "https://store.example/goo"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(GetString(key, ""), value) << key;
  EXPECT_EQ(LinesWith("Rate Link https://store.example/goo"), 1);

  // Later start, no network: the cached identifiers again, and the ads at once.
  engine_.reset();
  // Requests of the first start are dropped along with its server, so the second start has only
  // stored data to work with.
  engine::Http::CancelAll();
  servers_.clear();
  // A different value is planted so that finding "gp-app" again proves the start rewrote it from
  // the cache; an untouched preference would pass either way.
  engine::PlayerPrefs::SetString(keys::AndriodAppId, "changed meanwhile");
  Boot();
  // A single frame is enough here, unlike on the first start, because no download has to finish
  // before the ads go on.
  RunFrames(1);
  EXPECT_TRUE(AdsObject()->activeSelf());
  EXPECT_EQ(GetString(keys::AndriodAppId, ""), "gp-app");
}

// A server that sends null for the ids it has no value for (here the native ones, which the game
// does not use) still gives a first start its ad ids and its promotion cards.
TEST_F(TovAdsTest, NullIdsInTheRemoteSettingsReadAsEmptyAndTheRestIsUsed) {
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  // Written after WriteSite, so that this text with its two nulls is what the server hands out.
  WriteFile(site_ / "wp-content/appsremotesettings/Goo_Bridge.txt",
            R"({"unityAdsIOS": "ios-video", "unityAdsGP": "gp-video", "admobIOSAppID": "ios-app",
                "admobIOSInterstitial": "ios-inter", "admobIOSRewarded": "ios-rewarded",
                "admobIOSBanner": "ios-banner", "admobIOSNative": null, "admobGPAppID": "gp-app",
                "admobGPInterstitial": "gp-inter", "admobGPRewarded": "gp-rewarded",
                "admobGPBanner": "gp-banner", "admobGPNative": null, "creativeGroup": "main"})");
  WriteSettings(server.base());
  Boot();
  ASSERT_TRUE(RunUntil([&] { return AdsObject()->activeSelf(); }));
  EXPECT_EQ(GetString(keys::AndriodAppId, ""), "gp-app");
  EXPECT_EQ(GetString(keys::IosRewarded, ""), "ios-rewarded");
  EXPECT_EQ(GetString(keys::RateURL, ""), "https://store.example/goo");
  EXPECT_EQ(LinesWith("Could not parse config file"), 0);
  // The card images arrive separately from the identifiers, so active ads do not yet mean a filled
  // queue.
  ASSERT_TRUE(RunUntil([&] { return !Client()->iconCached_Ads.empty(); }));
  auto card = Client()->GetIconGameAd();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->label, "Rope Ranger");
}

TEST_F(TovAdsTest, ALaterStartWithNoSettingsAtAllKeepsTheStoredOnesAndStillSwitchesTheAdsOn) {
  // Plays an earlier successful start by its preferences alone, without a cache file behind them.
  // The stored identifiers must then survive as they are.
  engine::PlayerPrefs::SetInt(keys::Initiilzed, 1);
  engine::PlayerPrefs::SetString(keys::AndriodAppId, "stored");
  engine::PlayerPrefs::SetString(keys::RateURL, "https://store.example/goo");
  // Points at a local port where no server was started, so the download fails without touching a
  // real network.
  WriteSettings("http://127.0.0.1:1");
  Boot();
  RunFrames(1);
  EXPECT_TRUE(AdsObject()->activeSelf());
  EXPECT_EQ(GetString(keys::AndriodAppId, ""), "stored");
  EXPECT_EQ(GetString(keys::RateURL, ""), "https://store.example/goo");
  EXPECT_EQ(LinesWith("TOV SDK not initialize"), 1);
}

// The ads object is what starts both ad networks and loads their ads; until the player has accepted
// the consent popup it stays off, whether its identifiers come from the cache or the first download.
TEST_F(TovAdsTest, NoAdNetworkStartsBeforeTheConsentIsGiven) {
  for (const bool firstDownload : {false, true}) {
    SCOPED_TRACE(firstDownload ? "first download" : "cached identifiers");
    // Both passes share one test's preferences, so each begins by dropping the previous engine,
    // requests and servers and by setting consent and Initiilzed anew.
    engine_.reset();
    engine::Http::CancelAll();
    servers_.clear();
    engine::PlayerPrefs::SetInt(keys::ConsentPopUp, 0);
    engine::PlayerPrefs::SetInt(keys::Initiilzed, firstDownload ? 0 : 1);
    if (firstDownload) {
      promo::PromoServer& server = Serve();
      WriteSite(server.base());
      WriteSettings(server.base());
    } else {
      WriteSettings("http://127.0.0.1:1");
    }
    Boot();
    if (firstDownload) {
      // Without this wait the ads could be off merely because the download was still running, and
      // the check after 120 frames would prove nothing about consent.
      ASSERT_TRUE(RunUntil([&] { return GetInt(keys::Initiilzed) == 1; }));
    }
    RunFrames(120);
    EXPECT_FALSE(AdsObject()->activeSelf());
    EXPECT_EQ(TOV_Ads::FromAdsFacade(), nullptr);
    if (firstDownload) {
      EXPECT_EQ(GetString(keys::AndriodAppId, ""), "gp-app") << "the identifiers are stored meanwhile";
    }

    engine::PlayerPrefs::SetInt(keys::ConsentPopUp, 2);  // what the accept button stores
    // The test only changes the preference and calls nothing, so the running game has to notice
    // the answer by itself within one frame.
    RunFrames(1);
    EXPECT_TRUE(AdsObject()->activeSelf()) << "the frame of the answer";
  }
}

TEST_F(TovAdsTest, TheCardShowsQueuedAppsAndATapOpensTheTappedAppAndShowsTheNext) {
  promo::PromoServer& server = Serve();
  WriteSite(server.base());
  WriteSettings(server.base());
  Boot();
  NewGame& button = *engine_->FindByPath("TOV")->AddComponent<NewGame>();
  button.NewGameButton();  // no facade yet: nothing
  // Two apps are needed: one for the card to show first and one to replace it after the tap.
  ASSERT_TRUE(RunUntil([&] { return Client()->iconCached_Ads.size() >= 2; }));
  ASSERT_TRUE(AdsObject()->activeSelf());
  // Confirms that the early button press had no effect, not even a delayed one while the queue was
  // filling.
  EXPECT_TRUE(engine::Application::OpenedUrls().empty());

  // Activating the card is what makes it take an app from the queue. Spaces in the app's name
  // become underscores in the event, so "Rope Ranger" is sent as "Rope_Ranger".
  engine_->FindByPath("Card")->SetActive(true);
  EXPECT_TRUE(Holder()->activeSelf());
  EXPECT_EQ(Label(), "Rope Ranger");
  EXPECT_EQ(engine_->FindByPath("Card/Holder/Icon")->GetComponent<engine::Image>()->sprite.pixelSize().x, 8);
  EXPECT_EQ(NativeEvents(), (std::vector<std::string>{"Rope_Ranger=Show"}));

  Card()->OpenLink();
  EXPECT_EQ(engine::Application::OpenedUrls(), (std::vector<std::string>{"https://store.example/rope"}));
  EXPECT_EQ(Label(), "Sky Tiles") << "the next queued app shows at once";
  EXPECT_EQ(NativeEvents(),
            (std::vector<std::string>{"Rope_Ranger=Show", "Sky_Tiles=Show", "Sky_Tiles=Click"}));

  // Empties the list so that it holds only what the button opens. The card has moved on to Sky
  // Tiles by now, yet the button must still open the first app's page.
  engine::Application::ClearOpenedUrls();
  button.NewGameButton();
  EXPECT_EQ(engine::Application::OpenedUrls(), (std::vector<std::string>{"https://store.example/rope"}))
      << "the first promoted app";
}

TEST_F(TovAdsTest, ACardWithNothingQueuedStaysHiddenAndPolls) {
  // Marks the identifiers as already stored, so the ads go on although nothing can be downloaded
  // and the queue stays empty.
  engine::PlayerPrefs::SetInt(keys::Initiilzed, 1);
  WriteSettings("http://127.0.0.1:1");
  Boot();
  RunFrames(1);
  engine_->FindByPath("Card")->SetActive(true);
  RunFrames(30);
  // The card object itself is active; only its Holder stays off. No Show event may be sent while
  // there is no app to display.
  EXPECT_FALSE(Holder()->activeSelf());
  EXPECT_TRUE(NativeEvents().empty());
}

}  // namespace
}  // namespace goo::promo_test
