/*
 * Drives the game's ad code, from the facade through both ad networks to the reward, against
 * networks whose loads and outcomes are scripted. A test stores ids, describes what each placement
 * does, steps the engine frame by frame and then reads three traces: how often the reward doubled,
 * what was logged, and which placeholder ad is on screen. Later parts cover the button that waits
 * for a video, the video network used directly through a listener, and the parser of the settings
 * file. Timing matters throughout, because the waits are chosen to fall between the scripted
 * delays.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/standin_networks.h"
#include "core/game_components.h"
#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using ads::StandInOutcome;
using ads::StandInSettings;
using ads::StandInSlot;

// Root of the placeholder ad's controls. Tests read its "Network" text to see who is showing and
// click its "CloseButton".
constexpr const char* kPanel = "AdPlaceholder/Backdrop/Panel";

// What each placement of the two stand-ins does in one test.
struct Fill {
  // The tests set these by designated initialisers, which must follow declaration order, so moving
  // a field breaks their compilation. With all defaults everything fills and finishes; a test
  // names just what differs.
  bool videoZone = true;
  // The plain video that stands in for an interstitial, separate from the rewarded placement
  // above: turning one off leaves the other available.
  bool videoDefault = true;
  bool rewarded = true;
  bool interstitial = true;
  // Shared by every slot, so the outcome is the same whichever network ends up showing the ad.
  StandInOutcome show = StandInOutcome::Finished;
};

// Short, fixed times keep the waits in the tests predictable: a load takes 0.2 s, an ad runs 2 s
// and its close button comes after 1 s. Shortening a wait or lengthening one of these can move a
// check to the other side of an event.
StandInSettings Settings(const Fill& f) {
  StandInSettings s;
  s.adSeconds = 2;
  s.closeAfter = 1;
  auto slot = [&](bool fill) {
    StandInSlot one;
    one.fill = fill;
    one.loadDelay = 0.2;
    one.show = f.show;
    return one;
  };
  // Placements not named below find no fill, so an ad request under an unexpected name shows up as
  // a missing ad.
  s.fallback = slot(false);
  s.video[UAds::kRewardedPlacement] = slot(f.videoZone);
  s.video[std::string(StandInSettings::kDefaultPlacement)] = slot(f.videoDefault);
  s.display["rewarded"] = slot(f.rewarded);
  s.display["interstitial"] = slot(f.interstitial);
  return s;
}

// The ads object as the splash scene holds it, a reward router and a menu goo component as the
// reward's target: every paid video doubles its away reward, so the number of grants can be read.
class AdsFacadeTest : public testing_support::StoreTest {
 protected:
  // The base fixture goes first because it provides dir_, which the configuration needs. Several
  // tests call TearDown and then SetUp at the top of a loop to give each case a fresh game; the
  // pairs stay balanced, since the first TearDown closes the framework's own SetUp and the
  // framework closes the last one.
  void SetUp() override {
    StoreTest::SetUp();
    RegisterGameComponents();
    engine::AppConfig config;
    config.dataPath = dir_;
    engine::Application::Configure(config);
  }
  void TearDown() override {
    // The networks are reached through static functions, so without this reset one test's script
    // would carry over into the next.
    ads::AdNetworks::Reset();
    StoreTest::TearDown();
    engine::Application::Configure({});
  }

  // Any text that is not empty will do for these ids. Leaving out the rewarded id sets up a
  // display network that has interstitials but no rewarded video.
  void StoreIds(bool rewardedId = true) {
    engine::PlayerPrefs::SetString(std::string(keys::Andriod_UAds), "1234567");
    engine::PlayerPrefs::SetString(std::string(keys::AndriodAppId), "app~1");
    engine::PlayerPrefs::SetString(std::string(keys::AndriodInterstitial), "unit/interstitial");
    if (rewardedId) engine::PlayerPrefs::SetString(std::string(keys::AndroidRewarded), "unit/rewarded");
  }

  // Starts the ads object and waits until every placement that fills has loaded.
  void Start(const Fill& fill) { StartWith(Settings(fill)); }
  // The script has to be in place before the ads components run their first frames, as those start
  // the networks. The half second covers the facade's 0.1 s and a 0.2 s load, yet ends before the
  // one-second retry of a failed load, so a test starts with the first answer of every placement
  // and no second one.
  void StartWith(StandInSettings settings) {
    ads::AdNetworks::UseStandIns(std::move(settings));
    engine::GameObject* object = engine::CreateGameObject("AdsManager");
    manager_ = object->AddComponent<AdsManager>();
    manager_->uAds = object->AddComponent<UAds>();
    display_ = object->AddComponent<DisplayAdsScript>();
    manager_->displayAdsScript = display_.Get();
    engine::GameObject* router = engine::CreateGameObject("Router");
    router_ = router->AddComponent<AdRewardManager>();
    goo_ = engine::CreateGameObject("Goo")->AddComponent<GooTimeReward>();
    Seconds(0.5);
    router_->rewardType = AdRewardManager::RewardType::_2XGoo;
    router_->gooTimeReward = goo_.Get();
    // Set after the frames above, so counting starts from exactly 1 whatever those frames did to
    // the field. Zero would not work: doubling it changes nothing.
    goo_->awayReward = 1;
  }

  // Converts at 60 frames a second and rounds up, so a wait is not cut short by a fraction: 0.5 s
  // gives 30 frames, 0.15 s gives 9.
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s * 60))); }
  // Each grant doubles the reward, so from 1 the value is a power of two and its trailing zero
  // bits are the number of grants: 1 gives 0, 2 gives 1, 4 gives 2. This holds only while nothing
  // else writes awayReward.
  int Grants() const { return std::countr_zero(static_cast<unsigned>(goo_->awayReward)); }
  // Counts lines that contain the text anywhere, so a prefix is enough. The looped tests rely on
  // the restart between cases emptying the log: the interstitial test expects exactly one "not
  // ready" line in its second case and again in its third.
  size_t LogCount(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : engine::Log::Lines())
      if (l.text.find(text) != std::string::npos) ++n;
    return n;
  }
  // The network whose placeholder ad is on screen, "" for none.
  std::string Showing() const {
    engine::GameObject* o = engine_->FindByPath(std::string(kPanel) + "/Network");
    engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "";
  }

  engine::Ref<AdsManager> manager_;
  engine::Ref<DisplayAdsScript> display_;
  engine::Ref<AdRewardManager> router_;
  engine::Ref<GooTimeReward> goo_;
};

TEST_F(AdsFacadeTest, FacadeAppearsATenthOfASecondAfterTheObjectIsOnAndStaysTheFirst) {
  StoreIds();
  ads::AdNetworks::UseStandIns(Settings({}));
  engine::GameObject* object = engine::CreateGameObject("AdsManager");
  AdsManager* first = object->AddComponent<AdsManager>();
  // Three frames are 0.05 s, still short of the tenth of a second; the six frames after the check
  // bring the total to 0.15 s.
  Frames(3);
  EXPECT_FALSE(AdsManager::AdsM);
  Seconds(0.1);
  EXPECT_EQ(AdsManager::AdsM.Get(), first);
  // The second object gets three times the delay the first one needed, so it had its chance to
  // take the facade over.
  engine::CreateGameObject("Second")->AddComponent<AdsManager>();
  Seconds(0.3);
  EXPECT_EQ(AdsManager::AdsM.Get(), first);
  // It survives a scene change.
  EXPECT_EQ(object->scene(), &engine_->dontDestroyScene());
}

// The video network pays during the call, before the video plays, whatever then happens to it.
TEST_F(AdsFacadeTest, VideoNetworkRewardIsPaidAtTheCallWhateverTheOutcome) {
  for (StandInOutcome outcome : {StandInOutcome::Finished, StandInOutcome::Skipped, StandInOutcome::Failed}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    TearDown();
    SetUp();
    StoreIds();
    Start({.show = outcome});
    // Both networks must be ready here, otherwise the missing display log line below would not
    // show that the video network is preferred.
    ASSERT_TRUE(manager_->HasVideoNetworkRewardedVideo());
    ASSERT_TRUE(manager_->HasDisplayNetworkRewardedVideo());
    manager_->ShowRewardedVideo();
    // No frame has run since the call, so this grant can come only from the call itself. The check
    // after 4 s, well past the 2 s ad, shows that the outcome neither adds a grant nor takes one
    // back.
    EXPECT_EQ(Grants(), 1);
    Seconds(4);
    EXPECT_EQ(Grants(), 1);
    EXPECT_EQ(LogCount("HandleRewardedAdOpening"), 0u) << "the display network is not asked";
  }
}

TEST_F(AdsFacadeTest, DisplayNetworkPaysOnlyWhenTheRewardIsEarned) {
  struct Case {
    StandInOutcome outcome;
    int grants;
  };
  for (const Case& c : {Case{StandInOutcome::Finished, 1}, Case{StandInOutcome::Skipped, 0},
                        Case{StandInOutcome::Failed, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    TearDown();
    SetUp();
    StoreIds();
    // With the video network's rewarded placement empty, the request falls to the display network.
    Start({.videoZone = false, .show = c.outcome});
    ASSERT_TRUE(manager_->HasRewardedVideo());
    manager_->ShowRewardedVideo();
    Frames(2);  // opening delivered
    EXPECT_EQ(Grants(), 0) << "nothing is paid when the ad opens";
    // Long enough for the 2 s ad and the 0.2 s load of its successor, which the check on
    // hasRewardedAd needs.
    Seconds(2.5);
    EXPECT_EQ(Grants(), c.grants);
    // A new rewarded ad has been loaded meanwhile.
    EXPECT_TRUE(display_->hasRewardedAd);
  }
  // The last run failed to show: it was told and not paid.
  EXPECT_EQ(LogCount("HandleRewardedAdFailedToShow event received with message: "), 1u);
}

TEST_F(AdsFacadeTest, EarnedRewardIsLoggedBeforeTheCloseAndPaidOnce) {
  StoreIds();
  Start({.videoZone = false});
  manager_->ShowRewardedVideo();
  Seconds(3);
  std::vector<std::string> order;
  for (const auto& l : engine::Log::Lines())
    if (l.text.rfind("HandleRewardedAd", 0) == 0) order.push_back(l.text);
  const std::vector<std::string> wanted = {
      "HandleRewardedAdLoaded event received", "HandleRewardedAdOpening event received",
      "HandleRewardedAdRewarded event received for ", "HandleRewardedAdClosed event received"};
  // Guards the begin() + 4 below. More than four lines are expected, because the ad loaded after
  // the close logs its own "Loaded" line within these 3 s; only the first four are compared.
  ASSERT_GE(order.size(), wanted.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), wanted);
  EXPECT_EQ(Grants(), 1);
}

TEST_F(AdsFacadeTest, NeitherNetworkReadyShowsNothingAndPaysNothing) {
  StoreIds();
  Start({.videoZone = false, .videoDefault = false, .rewarded = false, .interstitial = false});
  EXPECT_FALSE(manager_->HasRewardedVideo());
  manager_->ShowRewardedVideo();
  Seconds(3);
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(engine_->FindByPath("AdPlaceholder"), nullptr);
}

TEST_F(AdsFacadeTest, InterstitialComesFromTheDisplayNetworkFirstThenAPlainVideo) {
  struct Case {
    bool interstitial, video;
    std::string shown;
  };
  for (const Case& c : {Case{true, true, "Display ad network (stand-in)"},
                        Case{false, true, "Video ad network (stand-in)"}, Case{false, false, ""}}) {
    SCOPED_TRACE(c.shown);
    TearDown();
    SetUp();
    StoreIds();
    Start({.videoDefault = c.video, .interstitial = c.interstitial});
    // Taken after Start, whose own load has already logged a line; the cache step is then judged
    // by the difference.
    const size_t loadedBefore = LogCount("HandleInterstitialLoaded");
    AdsManager::ShowInterstitialAndCacheNext();
    // The "not ready" line marks the step from the display network to the plain video. It appears
    // once when the interstitial is missing, whether or not a video can then take its place.
    EXPECT_EQ(LogCount("Interstitial is not ready yet"), c.interstitial ? 0u : 1u);
    Frames(2);
    EXPECT_EQ(Showing(), c.shown);
    EXPECT_EQ(Grants(), 0) << "an interstitial pays nothing";
    Seconds(3);
    EXPECT_EQ(Showing(), "");
    // The cache step replaced the interstitial: a shown one with a new one that loads.
    if (c.interstitial) {
      EXPECT_EQ(LogCount("HandleInterstitialLoaded"), loadedBefore + 1);
    }
  }
}

TEST_F(AdsFacadeTest, LoadedInterstitialIsNotReplacedByTheCacheStep) {
  StoreIds();
  Start({});
  // Holding a shared pointer keeps the old ad alive, so a replacement could not be created at the
  // same address and pass the comparison by accident.
  std::shared_ptr<ads::DisplayAd> loaded = display_->interstitial;
  manager_->CacheInterstitialNew();
  EXPECT_EQ(display_->interstitial, loaded);
}

TEST_F(AdsFacadeTest, EmptyIdsKeepANetworkOffAndSayItOnce) {
  // No ids at all.
  Start({});
  EXPECT_FALSE(manager_->HasRewardedVideo());
  EXPECT_FALSE(manager_->HasVideoNetworkVideo());
  manager_->ShowRewardedVideo();
  AdsManager::ShowInterstitialAndCacheNext();
  Seconds(2);
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(LogCount("the video ad network does not start"), 1u);
  EXPECT_EQ(LogCount("the display ad network does not start"), 1u);
  EXPECT_EQ(display_->interstitial, nullptr);

  // Without a rewarded id, a rewarded video is the video network's alone.
  for (bool videoZone : {true, false}) {
    // In this half the ids of both networks are stored except the rewarded one, so readiness must
    // follow the video placement exactly.
    TearDown();
    SetUp();
    StoreIds(/*rewardedId=*/false);
    Start({.videoZone = videoZone});
    EXPECT_EQ(manager_->HasRewardedVideo(), videoZone);
    EXPECT_EQ(display_->rewardedAd, nullptr);
  }
}

// Offline every load fails at once; the next attempt waits longer each time, up to a minute.
TEST_F(AdsFacadeTest, RewardedLoadFailuresAreRetriedWithABoundedBackoff) {
  StoreIds();
  Start({.videoZone = false, .rewarded = false});
  // Steps of 0.1 s instead of a sixtieth keep 200 s of game time to 2000 frames.
  for (int i = 0; i < 2000; ++i) engine_->Frame(0.1);  // 200 s
  // Loads at about 0, 1, 3, 7, 15, 31, 63, 123 and 183 s.
  const size_t failures = LogCount("HandleRewardedAdFailedToLoad event received with message: No fill");
  // The waits 1, 2, 4, 8, 16, 32, 60 and 60 s give nine loads. The range leaves room for load
  // delays shifting the last one; a fixed one-second retry would give far more failures, a backoff
  // without a limit only eight and a larger final wait, which the next check catches.
  EXPECT_GE(failures, 8u);
  EXPECT_LE(failures, 10u);
  EXPECT_FLOAT_EQ(display_->rewardedRetrySeconds(), DisplayAdsScript::kMaxRetrySeconds);
  EXPECT_FALSE(display_->hasRewardedAd);
}

// The display kind's script counts the game's own reloads: the first load finds no fill, the
// retry after the backoff's first second fills.
TEST_F(AdsFacadeTest, DisplayAdKindFollowsItsScriptedLoadsThroughTheGamesRetry) {
  StoreIds();
  StandInSettings s = Settings({.videoZone = false});
  // The script replaces the plain fill flag for this kind. At the 0.5 s where StartWith ends, only
  // the first answer has been used; the retry and its 0.2 s load fit into the 1.5 s waited below.
  s.display["rewarded"].loads = {false, true};
  StartWith(s);
  EXPECT_EQ(LogCount("HandleRewardedAdFailedToLoad event received with message: No fill"), 1u);
  EXPECT_FALSE(display_->hasRewardedAd);
  Seconds(1.5);
  EXPECT_TRUE(display_->hasRewardedAd);
  EXPECT_EQ(LogCount("HandleRewardedAdFailedToLoad event received with message: No fill"), 1u);
}

TEST_F(AdsFacadeTest, ThePlayerClosingThePlaceholderDecidesTheOutcome) {
  for (bool waitToTheEnd : {false, true}) {
    SCOPED_TRACE(waitToTheEnd);
    TearDown();
    SetUp();
    StoreIds();
    Start({.videoZone = false, .show = StandInOutcome::Player});
    manager_->ShowRewardedVideo();
    Frames(2);
    engine::GameObject* close = engine_->FindByPath(std::string(kPanel) + "/CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->activeSelf()) << "no close button in the first seconds";
    // About 1.2 s into the ad: past the 1 s at which the close button appears but before the 2 s
    // end, so a click now counts as leaving early and earns nothing. Waiting 3 s more passes the
    // end, and the same click earns the reward.
    Seconds(1.2);
    ASSERT_TRUE(close->activeSelf());
    if (waitToTheEnd) {
      Seconds(3);
      EXPECT_NE(Showing(), "") << "the ad does not end by itself";
    }
    close->GetComponent<engine::Button>()->Click();
    Frames(2);
    EXPECT_EQ(Showing(), "");
    EXPECT_EQ(Grants(), waitToTheEnd ? 1 : 0);
  }
}

class VideoAdsButtonTest : public AdsFacadeTest {
 protected:
  engine::Button* MakeButton(bool active = true) {
    engine::GameObject* o = engine::CreateGameObject("WatchButton");
    // The button is added before the poller, so it is already there when the poller first runs;
    // the development-build test reads it with no frame in between.
    engine::Button* b = o->AddComponent<engine::Button>();
    poller_ = o->AddComponent<VideoAdsButton>();
    // Switched off only after both components are on it, so a later SetActive(true) is a new
    // enable that starts the check afresh.
    if (!active) o->SetActive(false);
    return b;
  }
  engine::Ref<VideoAdsButton> poller_;
};

TEST_F(VideoAdsButtonTest, WithoutAFacadeTheButtonStaysDisabledUntilEnabledAgain) {
  engine::Button* button = MakeButton();
  Seconds(1);
  EXPECT_FALSE(button->interactable);
  EXPECT_FALSE(poller_->checkState);
}

TEST_F(VideoAdsButtonTest, EnablesOnceAVideoCanBeShownAndStaysSoUntilEnabledAgain) {
  StoreIds();
  // Every show fails: the rewarded ad is gone at once and back after its load delay.
  ads::AdNetworks::UseStandIns(Settings({.videoZone = false, .show = StandInOutcome::Failed}));
  engine::GameObject* object = engine::CreateGameObject("AdsManager");
  // No UAds is attached, so the display network is the one source of videos and its load time
  // decides when the button comes alive.
  object->AddComponent<AdsManager>()->displayAdsScript = display_ = object->AddComponent<DisplayAdsScript>();
  engine::Button* button = MakeButton(false);
  Seconds(0.15);  // the facade is there, the rewarded ad still loading
  ASSERT_TRUE(AdsManager::AdsM);
  button->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_FALSE(button->interactable);
  EXPECT_TRUE(poller_->checkState);
  Seconds(0.3);
  EXPECT_TRUE(button->interactable);
  EXPECT_FALSE(poller_->checkState);

  AdsManager::AdsM->ShowRewardedVideo();
  // The failed show uses up the ad and the next needs 0.2 s, or 12 frames. This check and the one
  // after re-enabling both fall inside that gap, four frames in all; longer waits would find a
  // video ready again.
  Frames(2);
  EXPECT_FALSE(AdsManager::AdsM->HasRewardedVideo());
  EXPECT_TRUE(button->interactable) << "the poll has ended";
  button->gameObject()->SetActive(false);
  button->gameObject()->SetActive(true);
  Frames(2);
  EXPECT_FALSE(button->interactable) << "enabled anew, it waits for the next video";
}

TEST_F(VideoAdsButtonTest, DevelopmentBuildMakesTheButtonUsableAtOnce) {
  engine::AppConfig config;
  config.dataPath = dir_;
  // Configure takes a whole new configuration, so dataPath is given again along with the flag.
  config.developmentMode = true;
  engine::Application::Configure(config);
  engine::Button* button = MakeButton();
  EXPECT_TRUE(button->interactable);
  Frames(2);
  EXPECT_FALSE(poller_->checkState);
}

// What the video network tells a listener about the placement "scripted", in order: "ready",
// "no fill", "start", "finish".
struct VideoLog final : ads::VideoAdsListener {
  // Events of other placements are filtered out below, so the list can be compared whole and in
  // order.
  std::vector<std::string> events;
  void OnAdsReady(const std::string& id) override {
    if (id == "scripted") events.push_back("ready");
  }
  void OnAdsDidError(const std::string& message) override {
    if (message == "No fill for placement scripted") events.push_back("no fill");
  }
  void OnAdsDidStart(const std::string& id) override {
    if (id == "scripted") events.push_back("start");
  }
  void OnAdsDidFinish(const std::string& id, ads::ShowResult) override {
    if (id == "scripted") events.push_back("finish");
  }
};

// A placement that does not fill is asked again later, as a real network keeps trying; the file
// scripts what each load of a placement gets, the last answer holding from then on.
TEST_F(AdsFacadeTest, VideoPlacementTriesAgainAfterNoFillAndFollowsItsScriptedLoads) {
  struct Case {
    const char* name;
    std::vector<bool> loads;  // empty: the plain fill flag, false
    bool showOnReady;         // show the first ready ad, so later loads come from the reload
    std::vector<std::string> events;
    bool readyAtEnd;
  };
  const Case cases[] = {
      {"no fill, then fill", {false, true}, false, {"no fill", "ready"}, true},
      {"twice no fill, then fill", {false, false, true}, false, {"no fill", "no fill", "ready"}, true},
      {"the reload after a show continues the script",
       {true, false, true},
       true,
       {"ready", "start", "finish", "no fill", "ready"},
       true},
      {"never fills: asked again and again", {}, false, {"no fill", "no fill", "no fill"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInSettings s;
    s.adSeconds = 0.5;
    s.closeAfter = 0.5;
    StandInSlot slot;
    // The plain flag answers only when the script is empty, as in the last case; otherwise the
    // list decides.
    slot.fill = false;
    slot.loadDelay = 0.2;
    slot.loads = c.loads;
    slot.retryDelay = 0.5;
    s.fallback.fill = false;
    s.video["scripted"] = slot;
    ads::AdNetworks::UseStandIns(s);
    ads::VideoAdNetwork& video = ads::AdNetworks::Video();
    VideoLog log;
    // The network is given the address of a local, so the listener must be removed before the loop
    // body ends, and before Reset makes the reference to the network unusable.
    video.AddListener(&log);
    video.Initialize("1234567", true);
    bool shown = false;
    // Three loads of 0.2 s with pauses of 0.5 s between them end at about 1.6 s; the fourth would
    // end at 2.3 s.
    for (int frame = 0; frame < 120; ++frame) {
      Frames(1);
      // Shows one ad at most. In the third case the ad is ready at 0.2 s, finishes at about 0.7 s,
      // its reload finds no fill at 0.9 s and the retry is ready at 1.6 s; that second ad must
      // stay unshown for readyAtEnd to hold.
      if (c.showOnReady && !shown && video.IsReady("scripted")) {
        video.Show("scripted");
        shown = true;
      }
    }
    EXPECT_EQ(log.events, c.events);
    EXPECT_EQ(video.IsReady("scripted"), c.readyAtEnd);
    video.RemoveListener(&log);
    ads::AdNetworks::Reset();
  }
}

TEST(AdsStandInSettingsTest, FileIsCheckedMemberByMember) {
  // The settings a file is laid over: members the file leaves out keep their value from here.
  const StandInSettings base = StandInSettings::ForRun(true, false);
  struct Case {
    const char* text;
    const char* error;  // "" for a file that is taken
  };
  const Case cases[] = {
      {R"({"adSeconds": 3, "video": {"rewardedVideoZone": {"fill": false}},
           "display": {"rewarded": {"loadDelay": 2.5, "show": "skipped"}}})",
       ""},
      {R"([])", "must be an object"},
      {R"({"adSecond": 3})", "unknown member"},
      {R"({"adSeconds": 1e300})", "must be from 0.5 to 600"},
      {R"({"adSeconds": "5"})", "must be a number"},
      {R"({"display": {"native": {}}})", "unknown ad kind"},
      {R"({"video": {"video": {"show": "maybe"}}})", "must be \"finished\""},
      {R"({"video": {"video": {"loadDelay": -1}}})", "must be from 0 to 3600"},
      {R"({"video": {"video": {"fill": 1}}})", "must be true or false"},
      {R"({"video": {"video": {"fil": true}}})", "unknown member"},
      {R"({"video": {"video": {"loads": "no fill"}}})", "must be a list of \"fill\" and \"no fill\""},
      {R"({"video": {"video": {"loads": []}}})", "must be a list of \"fill\" and \"no fill\""},
      {R"({"video": {"video": {"loads": ["fill", "nofill"]}}})",
       "\"video\" > \"video\" > \"loads\" > 2: must be \"fill\" or \"no fill\", got \"nofill\""},
      {R"({"video": {"video": {"loads": ["fill", true]}}})", "> 2: must be \"fill\" or \"no fill\""},
      {R"({"video": {"video": {"fill": true, "loads": ["fill"]}}})", "give fill or loads, not both"},
      {R"({"video": {"video": {"retryDelay": 0}}})", "must be from 0.1 to 3600"},
      {R"({"video": {"video": {"retryDelay": "1"}}})", "must be a number"},
      {R"({"display": {"rewarded": {"retryDelay": 1}}})", "video placements only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Declared anew for each case, so a message cannot be left over from the one before.
    std::string error;
    auto parsed = StandInSettings::Parse(engine::Json::parse(c.text), base, error);
    if (*c.error == '\0') {
      ASSERT_TRUE(parsed) << error;
      // These expectations belong to the single accepted text in the table; another accepted text
      // would be held to them too. The "video" placement is not in that file, so its fill shows
      // the base value coming through.
      EXPECT_FALSE(parsed->Video("rewardedVideoZone").fill);
      EXPECT_TRUE(parsed->Video("video").fill);
      EXPECT_EQ(parsed->Display(ads::DisplayAd::Kind::Rewarded).show, StandInOutcome::Skipped);
      EXPECT_DOUBLE_EQ(parsed->Display(ads::DisplayAd::Kind::Rewarded).loadDelay, 2.5);
      EXPECT_DOUBLE_EQ(parsed->adSeconds, 3);
    } else {
      EXPECT_FALSE(parsed);
      // Only a fragment is compared, since the message also carries the path to the member. List
      // entries count from 1 there: the bad second entry of "loads" is reported as 2.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // A scripted sequence, for a video placement and a display kind alike.
  std::string error;
  auto scripted = StandInSettings::Parse(
      engine::Json::parse(R"({"video": {"video": {"loads": ["no fill", "fill"], "retryDelay": 2}},
                               "display": {"rewarded": {"loads": ["no fill", "no fill", "fill"]}}})"),
      base, error);
  ASSERT_TRUE(scripted) << error;
  EXPECT_EQ(scripted->Video("video").loads, (std::vector<bool>{false, true}));
  EXPECT_DOUBLE_EQ(scripted->Video("video").retryDelay, 2);
  EXPECT_EQ(scripted->Display(ads::DisplayAd::Kind::Rewarded).loads, (std::vector<bool>{false, false, true}));
  // A placement the file does not name keeps the default retry delay, even though its neighbour
  // was given 2 s.
  EXPECT_DOUBLE_EQ(scripted->Video("rewardedVideoZone").retryDelay, StandInSlot{}.retryDelay);
  // Without a file: a window lets the player decide, --dev fills nothing.
  EXPECT_EQ(StandInSettings::ForRun(false, false).Video("video").show, StandInOutcome::Player);
  EXPECT_FALSE(StandInSettings::ForRun(true, true).Video("video").fill);
}

}  // namespace
}  // namespace goo
