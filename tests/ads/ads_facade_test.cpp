#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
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

constexpr const char* kPanel = "AdPlaceholder/Backdrop/Panel";

// What each placement of the two stand-ins does in one test.
struct Fill {
  // The first two belong to the video network: its rewarded placement and its default one, which
  // serves plain videos. The next two belong to the display network. A single outcome, show,
  // applies to all four.
  bool videoZone = true;
  bool videoDefault = true;
  bool rewarded = true;
  bool interstitial = true;
  StandInOutcome show = StandInOutcome::Finished;
};

StandInSettings Settings(const Fill& f) {
  StandInSettings s;
  // An ad lasts 2 s and its close button comes after 1 s. The waits in the tests are chosen around
  // these two values, so changing them means checking every Seconds call.
  s.adSeconds = 2;
  s.closeAfter = 1;
  auto slot = [&](bool fill) { return StandInSlot{fill, 0.2, f.show}; };
  // A placement that is not listed below gets no ad, so a test cannot pass through a slot it did
  // not ask for.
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
  void SetUp() override {
    StoreTest::SetUp();
    RegisterGameComponents();
    engine::AppConfig config;
    config.dataPath = dir_;
    engine::Application::Configure(config);
  }
  void TearDown() override {
    ads::AdNetworks::Reset();
    StoreTest::TearDown();
    // Drops this fixture's data path, and the development mode one test switches on, so that later
    // tests do not inherit them.
    engine::Application::Configure({});
  }

  // Passing false leaves out only the rewarded unit, so the display network still starts and can
  // serve interstitials.
  void StoreIds(bool rewardedId = true) {
    engine::PlayerPrefs::SetString(std::string(keys::Andriod_UAds), "1234567");
    engine::PlayerPrefs::SetString(std::string(keys::AndriodAppId), "app~1");
    engine::PlayerPrefs::SetString(std::string(keys::AndriodInterstitial), "unit/interstitial");
    if (rewardedId) engine::PlayerPrefs::SetString(std::string(keys::AndroidRewarded), "unit/rewarded");
  }

  // Starts the ads object and waits until every placement that fills has loaded.
  void Start(const Fill& fill) {
    ads::AdNetworks::UseStandIns(Settings(fill));
    engine::GameObject* object = engine::CreateGameObject("AdsManager");
    manager_ = object->AddComponent<AdsManager>();
    manager_->uAds = object->AddComponent<UAds>();
    display_ = object->AddComponent<DisplayAdsScript>();
    manager_->displayAdsScript = display_.Get();
    engine::GameObject* router = engine::CreateGameObject("Router");
    router_ = router->AddComponent<AdRewardManager>();
    goo_ = engine::CreateGameObject("Goo")->AddComponent<GooTimeReward>();
    // Half a second covers the tenth until the facade appears plus the 0.2 s load, with some
    // frames to spare.
    Seconds(0.5);
    router_->rewardType = AdRewardManager::RewardType::_2XGoo;
    router_->gooTimeReward = goo_.Get();
    // Counting starts from 1 because doubling a 0 would leave no trace.
    goo_->awayReward = 1;
  }

  // Takes 60 frames to the second and rounds up, so 0.5 gives 30 frames.
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s * 60))); }
  // The reward is 1 doubled once per grant, so its trailing zero bits are the number of grants: 1
  // gives 0, 2 gives 1 and 4 gives 2. This holds only while nothing else changes awayReward.
  int Grants() const { return std::countr_zero(static_cast<unsigned>(goo_->awayReward)); }
  // Counts lines that contain the text, so a fixed part of a message is enough and a line counts
  // once however often the text occurs in it.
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
  // Three frames are 0.05 s, still short of the tenth; the six that follow bring the total to 0.15
  // s.
  Frames(3);
  EXPECT_FALSE(AdsManager::AdsM);
  Seconds(0.1);
  EXPECT_EQ(AdsManager::AdsM.Get(), first);
  engine::CreateGameObject("Second")->AddComponent<AdsManager>();
  // Gives the second manager well over its own tenth of a second, so it has had its chance to take
  // AdsM.
  Seconds(0.3);
  EXPECT_EQ(AdsManager::AdsM.Get(), first);
  // It survives a scene change.
  EXPECT_EQ(object->scene(), &engine_->dontDestroyScene());
}

// The video network pays during the call, before the video plays, whatever then happens to it.
TEST_F(AdsFacadeTest, VideoNetworkRewardIsPaidAtTheCallWhateverTheOutcome) {
  for (StandInOutcome outcome : {StandInOutcome::Finished, StandInOutcome::Skipped, StandInOutcome::Failed}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    // The framework has already run SetUp once, so each round takes that state down before
    // building its own. The framework's final TearDown then pairs with the last SetUp made here.
    TearDown();
    SetUp();
    StoreIds();
    Start({.show = outcome});
    ASSERT_TRUE(manager_->HasVideoNetworkRewardedVideo());
    // The display network is ready too, so the missing opening line below shows a preference for
    // the video network and not a lack of choice.
    ASSERT_TRUE(manager_->HasDisplayNetworkRewardedVideo());
    manager_->ShowRewardedVideo();
    EXPECT_EQ(Grants(), 1);
    // Runs past the whole 2 s ad, so a second payment at its end would show up in the count.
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
    // With the rewarded zone empty, the display network is the one source of a rewarded video. The
    // default video placement still fills but does not count as rewarded.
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
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix test.
  for (const auto& l : engine::Log::Lines())
    if (l.text.rfind("HandleRewardedAd", 0) == 0) order.push_back(l.text);
  const std::vector<std::string> wanted = {
      "HandleRewardedAdLoaded event received", "HandleRewardedAdOpening event received",
      "HandleRewardedAdRewarded event received for ", "HandleRewardedAdClosed event received"};
  // More than four lines are allowed, since the next ad loads within the 3 s and logs too; only
  // the first four are compared.
  ASSERT_GE(order.size(), wanted.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4), wanted);
  EXPECT_EQ(Grants(), 1);
}

TEST_F(AdsFacadeTest, NeitherNetworkReadyShowsNothingAndPaysNothing) {
  StoreIds();
  // The ids are stored, so both networks start; what is tested is the lack of ads, not the lack of
  // ids.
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
    // Start has already let one interstitial load, so the check after the show compares with this
    // count and not with a fixed number.
    const size_t loadedBefore = LogCount("HandleInterstitialLoaded");
    AdsManager::ShowInterstitialAndCacheNext();
    // The line appears whenever the display network has nothing, even if a plain video then steps
    // in, so the second and third case both expect it.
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
  // Holding the pointer keeps the first ad alive. Without it, a replacement could be allocated at
  // the same address and the comparison would pass by accident.
  std::shared_ptr<ads::DisplayAd> loaded = display_->interstitial;
  manager_->CacheInterstitialNew();
  EXPECT_EQ(display_->interstitial, loaded);
}

TEST_F(AdsFacadeTest, EmptyIdsKeepANetworkOffAndSayItOnce) {
  // No ids at all.
  Start({});
  EXPECT_FALSE(manager_->HasRewardedVideo());
  EXPECT_FALSE(manager_->HasVideoNetworkVideo());
  // These two calls ask both networks again, so the counts of 1 below show that repeated requests
  // do not repeat the message.
  manager_->ShowRewardedVideo();
  AdsManager::ShowInterstitialAndCacheNext();
  Seconds(2);
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(LogCount("the video ad network does not start"), 1u);
  EXPECT_EQ(LogCount("the display ad network does not start"), 1u);
  EXPECT_EQ(display_->interstitial, nullptr);

  // Without a rewarded id, a rewarded video is the video network's alone.
  for (bool videoZone : {true, false}) {
    TearDown();
    SetUp();
    StoreIds(/*rewardedId=*/false);
    // The default placement fills in both rounds, so the round with an empty zone also shows that
    // a plain video is not offered as a rewarded one.
    Start({.videoZone = videoZone});
    EXPECT_EQ(manager_->HasRewardedVideo(), videoZone);
    EXPECT_EQ(display_->rewardedAd, nullptr);
  }
}

// Offline every load fails at once; the next attempt waits longer each time, up to a minute.
TEST_F(AdsFacadeTest, RewardedLoadFailuresAreRetriedWithABoundedBackoff) {
  StoreIds();
  Start({.videoZone = false, .rewarded = false});
  // Steps of 0.1 s need 2000 frames where 60 to the second would need 12000. The waits double from
  // 1 to 32 s and then stop at 60, which puts nine loads within 200 s; the bounds leave room for
  // one more or less.
  for (int i = 0; i < 2000; ++i) engine_->Frame(0.1);  // 200 s
  // Loads at about 0, 1, 3, 7, 15, 31, 63, 123 and 183 s.
  const size_t failures = LogCount("HandleRewardedAdFailedToLoad event received with message: No fill");
  EXPECT_GE(failures, 8u);
  EXPECT_LE(failures, 10u);
  EXPECT_FLOAT_EQ(display_->rewardedRetrySeconds(), DisplayAdsScript::kMaxRetrySeconds);
  EXPECT_FALSE(display_->hasRewardedAd);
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
    // Just past the 1 s after which the close button appears, and still before the ad's 2 s are
    // over. A click now therefore comes too early for the reward, while 3 s more take it past the
    // end.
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
  // Puts the button and its poller on the same object. With false the object is switched off after
  // both are added, so a test can choose the moment at which polling begins.
  engine::Button* MakeButton(bool active = true) {
    engine::GameObject* o = engine::CreateGameObject("WatchButton");
    engine::Button* b = o->AddComponent<engine::Button>();
    poller_ = o->AddComponent<VideoAdsButton>();
    if (!active) o->SetActive(false);
    return b;
  }
  engine::Ref<VideoAdsButton> poller_;
};

TEST_F(VideoAdsButtonTest, WithoutAFacadeTheButtonStaysDisabledUntilEnabledAgain) {
  engine::Button* button = MakeButton();
  Seconds(1);
  EXPECT_FALSE(button->interactable);
  // The button is still disabled, yet checkState is false: the poll has ended and is not waiting
  // for a facade to turn up.
  EXPECT_FALSE(poller_->checkState);
}

TEST_F(VideoAdsButtonTest, EnablesOnceAVideoCanBeShownAndStaysSoUntilEnabledAgain) {
  StoreIds();
  // Every show fails: the rewarded ad is gone at once and back after its load delay.
  ads::AdNetworks::UseStandIns(Settings({.videoZone = false, .show = StandInOutcome::Failed}));
  engine::GameObject* object = engine::CreateGameObject("AdsManager");
  // Only the display network is attached here, so the button depends on the rewarded ad alone.
  object->AddComponent<AdsManager>()->displayAdsScript = display_ = object->AddComponent<DisplayAdsScript>();
  engine::Button* button = MakeButton(false);
  Seconds(0.15);  // the facade is there, the rewarded ad still loading
  ASSERT_TRUE(AdsManager::AdsM);
  button->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_FALSE(button->interactable);
  EXPECT_TRUE(poller_->checkState);
  // Together with the frames before, about 0.47 s have passed, more than the facade's tenth and
  // the 0.2 s load need.
  Seconds(0.3);
  EXPECT_TRUE(button->interactable);
  EXPECT_FALSE(poller_->checkState);

  AdsManager::AdsM->ShowRewardedVideo();
  // Two frames are about 0.03 s, well inside the 0.2 s the next ad takes to load, so no video is
  // ready at this point. The two frames after the button is enabled again still fall within that
  // gap.
  Frames(2);
  EXPECT_FALSE(AdsManager::AdsM->HasRewardedVideo());
  EXPECT_TRUE(button->interactable) << "the poll has ended";
  button->gameObject()->SetActive(false);
  button->gameObject()->SetActive(true);
  Frames(2);
  EXPECT_FALSE(button->interactable) << "enabled anew, it waits for the next video";
}

TEST_F(VideoAdsButtonTest, DevelopmentBuildMakesTheButtonUsableAtOnce) {
  // Configure is given a whole new config, so the data path from SetUp has to be set again beside
  // the development flag.
  engine::AppConfig config;
  config.dataPath = dir_;
  config.developmentMode = true;
  engine::Application::Configure(config);
  engine::Button* button = MakeButton();
  // Checked before a single frame has run and without an ads object, so neither a poll nor a
  // loaded video can have enabled the button.
  EXPECT_TRUE(button->interactable);
  Frames(2);
  EXPECT_FALSE(poller_->checkState);
}

TEST(AdsStandInSettingsTest, FileIsCheckedMemberByMember) {
  // Supplies what a file leaves out: the accepted case does not mention the "video" placement,
  // which is still expected to fill.
  const StandInSettings base = StandInSettings::ForRun(true, false);
  struct Case {
    const char* text;
    // Compared as a part of the message, so the wording around it may change without breaking the
    // case.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto parsed = StandInSettings::Parse(engine::Json::parse(c.text), base, error);
    // An empty error text marks the accepted file. Its expected values are fixed below, so a
    // second accepted case would need expectations of its own.
    if (*c.error == '\0') {
      ASSERT_TRUE(parsed) << error;
      EXPECT_FALSE(parsed->Video("rewardedVideoZone").fill);
      EXPECT_TRUE(parsed->Video("video").fill);
      EXPECT_EQ(parsed->Display(ads::DisplayAd::Kind::Rewarded).show, StandInOutcome::Skipped);
      EXPECT_DOUBLE_EQ(parsed->Display(ads::DisplayAd::Kind::Rewarded).loadDelay, 2.5);
      EXPECT_DOUBLE_EQ(parsed->adSeconds, 3);
    } else {
      EXPECT_FALSE(parsed);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // Without a file: a window lets the player decide, --dev fills nothing.
  EXPECT_EQ(StandInSettings::ForRun(false, false).Video("video").show, StandInOutcome::Player);
  EXPECT_FALSE(StandInSettings::ForRun(true, true).Video("video").fill);
}

}  // namespace
}  // namespace goo
