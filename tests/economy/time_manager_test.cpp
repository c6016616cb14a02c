#include "economy/time_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"

namespace goo {
namespace {

using economy_testing::EconomyTest;

class TimeManagerTest : public EconomyTest {
 protected:
  // The speed is pasted into the JSON as text, so a test can pass any number in the form a scene
  // file would hold it.
  void LoadClock(const std::string& timeSpeed = "1") {
    Load(
        R"({"objects": [{"name": "Clock", "components": [{"type": "TimeManager", "settings": {"timeSpeed": )" +
        timeSpeed + "}}]}]}");
  }
  static std::string TimeFromNow(double seconds) {
    return engine::DateTime::Now().AddSeconds(seconds).ToString("O");
  }
};

TEST_F(TimeManagerTest, FirstRunHasNoAwayTimeAndTicksAtOnce) {
  LoadClock();
  EXPECT_EQ(TimeManager::awayTime, 0);
  EXPECT_EQ(TimeManager::timeInSec, 2) << "restarts at 1, and the first tick follows at once";
  EXPECT_EQ(Stored(keys::timeInSec), 2);
  const std::string leaving = store_->GetString(keys::LeavingTime, "");
  ASSERT_TRUE(engine::DateTime::Parse(leaving)) << leaving;
  // The moment itself differs from run to run, so the shape is checked by length: seven decimals
  // and a zone offset make 33 characters.
  EXPECT_EQ(leaving.size(), std::string("2026-12-23T04:05:06.1234567+01:00").size());
  EXPECT_FALSE(store_->HasKey("timeInSec")) << "the keys end in a blank";
}

// Only the time between the previous run's latest tick and now was spent away. The stored count is
// time already played, which the refill clocks counted while they ran: it adds nothing.
TEST_F(TimeManagerTest, AwayTimeIsTheWholeSecondsSinceThePreviousRunsLatestTick) {
  struct Case {
    const char* label;
    int storedCount;
    double leavingFromNow;  // seconds; negative is in the past
    int awayTime;
  };
  const Case cases[] = {
      {"left 90.6 s ago after 120 ticks", 120, -90.6, 90},
      {"12 minutes of play, back 25 s later", 720, -25.3, 25},
      {"back 10 s later", 720, -10.2, 10},
      {"back within the second", 720, -0.7, 0},
      {"clock set back by 50 s", 0, 50.4, 0},
      {"clock set back after a long run", 720, 50.4, 0},
      {"left a day ago", 3, -86400.2, 86400},
      {"left a century ago", 5, -100.0 * 365 * 86400, 2147483647},
      {"a negative stored count", -500, -10.5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewRun();
    store_->SetInt(keys::timeInSec, c.storedCount);
    store_->SetString(keys::LeavingTime, TimeFromNow(c.leavingFromNow));
    LoadClock();
    EXPECT_EQ(TimeManager::awayTime, c.awayTime);
    EXPECT_EQ(TimeManager::timeInSec, 2);
    EXPECT_EQ(Stored(keys::timeInSec), 2) << "the count is written as before";
    auto leaving = engine::DateTime::Parse(store_->GetString(keys::LeavingTime, ""));
    ASSERT_TRUE(leaving);
    EXPECT_NEAR(leaving->SecondsSince(engine::DateTime::Now()), 0, 5) << "and the time of the tick";
  }
}

TEST_F(TimeManagerTest, UnreadableLeavingTimeCountsAsAbsentAndIsReplacedByTheNextTick) {
  store_->SetInt(keys::timeInSec, 7);
  store_->SetString(keys::LeavingTime, "last Tuesday");
  LoadClock();
  EXPECT_EQ(TimeManager::awayTime, 0);
  EXPECT_EQ(ErrorLines("leaving time"), 1);
  EXPECT_TRUE(engine::DateTime::Parse(store_->GetString(keys::LeavingTime, "")));
  Frames(70);  // the clock keeps ticking
  EXPECT_EQ(Stored(keys::timeInSec), 3);
}

TEST_F(TimeManagerTest, EachTickStoresTheCountAndTheTimeInGameTime) {
  LoadClock();
  // Three seconds and two spare frames, so that rounding cannot hold back the third tick: 2 + 3 =
  // 5.
  Frames(3 * 60 + 2);
  EXPECT_EQ(TimeManager::timeInSec, 5);
  EXPECT_EQ(Stored(keys::timeInSec), 5);

  // Moved while the game runs, so that the last check can tell a leaving time written by the
  // newest tick from an older one, which would be about 1000 s off.
  engine::DateTime::SetClockOffsetSeconds(1000);
  engine_->SetTimeScale(0);
  Frames(120);
  EXPECT_EQ(TimeManager::timeInSec, 5) << "a paused game does not tick";
  engine_->SetTimeScale(1);
  Frames(62);
  EXPECT_EQ(TimeManager::timeInSec, 6);
  auto leaving = engine::DateTime::Parse(store_->GetString(keys::LeavingTime, ""));
  ASSERT_TRUE(leaving);
  EXPECT_NEAR(leaving->SecondsSince(engine::DateTime::Now()), 0, 5);
}

TEST_F(TimeManagerTest, ASecondClockInTheSameRunStaysIdle) {
  LeftSecondsAgo(40);
  LoadClock();
  ASSERT_EQ(TimeManager::awayTime, 40);
  Frames(61);
  auto* second = engine::CreateGameObject("Clock2")->AddComponent<TimeManager>();
  EXPECT_EQ(TimeManager::awayTime, 40) << "the run's away time is not worked out again";
  Frames(2 * 60);
  EXPECT_EQ(TimeManager::timeInSec, 5) << "one tick per second, not two";
  EXPECT_FALSE(second->IsInvoking());
}

TEST_F(TimeManagerTest, UnusableIntervalTicksOnceASecond) {
  for (const char* speed : {"0", "-2"}) {
    SCOPED_TRACE(speed);
    NewRun();
    // Cleared so that the error count below covers this speed alone.
    engine::Log::ClearMemory();
    LoadClock(speed);
    EXPECT_EQ(ErrorLines("timeSpeed"), 1);
    Frames(61);
    EXPECT_EQ(TimeManager::timeInSec, 3);
  }
}

// The menu with both refill clocks started and ticking once a frame: the energy panel at the start
// of its 300 s interval, the goo store one tick into its 100 s one.
class PauseCreditTest : public EconomyTest {
 protected:
  void StartMenu(int energy) {
    away_ = 0;
    engine::DateTime::SetClockOffsetSeconds(0);
    store_->SetInt(keys::CurrEnergy, energy);
    Load();
    energy_ = Get<EnergySystem>("EnergyPanel");
    goo_ = Get<GooTimeReward>("GooPanel");
    energy_->timeSpeed = goo_->timeSpeed = 1000;
    Frames(1);
    ASSERT_EQ(energy_->currTime, 0);
    ASSERT_EQ(goo_->currTime, 1);
  }
  // Away for `seconds` of the wall clock, and a half second the credit cuts off; from a tick made
  // just before, unless the pause follows another with no tick between.
  void PauseFor(double seconds, bool tickFirst = true) {
    if (tickFirst) Get<TimeManager>("Clock")->TimeManager_();
    engine_->ApplicationPause(true);
    away_ += seconds;
    engine::DateTime::SetClockOffsetSeconds(away_ + 0.5);
    engine_->ApplicationPause(false);
  }
  double away_ = 0;
  EnergySystem* energy_ = nullptr;
  GooTimeReward* goo_ = nullptr;
};

TEST_F(PauseCreditTest, AResumeCreditsTheSecondsAwayToTheRunningClocksAtOnce) {
  constexpr int kCapped = TimeManager::kMaxPauseSeconds;
  struct Case {
    const char* label;
    int energy;
    double away;
    int energyAfter, energyTime;  // energyTime -1: a full panel's count, which nothing reads
    int gooOffer, gooTime;        // gooOffer 0: no away-reward popup
  };
  const Case cases[] = {
      {"0 s", 10, 0, 10, 0, 0, 1},
      {"299 s: one short of an energy interval", 10, 299, 10, 299, 3, 0},
      {"300 s: one energy interval", 10, 300, 11, 0, 3, 1},
      {"three intervals and 7 s", 10, 907, 13, 7, 9, 8},
      {"energy at the maximum", 20, 907, 20, -1, 9, 8},
      {"the clock set back", 10, -1000, 10, 0, 0, 1},
      {"a century, cut to the cap", 10, 100.0 * 365 * 86400, 20, -1, 10, (1 + kCapped) % 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewRun();
    store_->DeleteAll();
    StartMenu(c.energy);
    PauseFor(c.away);
    EXPECT_EQ(GD().currEnergy, c.energyAfter);
    EXPECT_EQ(TextOf("EnergyText"), std::to_string(c.energyAfter) + "/20");
    if (c.energyTime >= 0) {
      EXPECT_EQ(energy_->currTime, c.energyTime);
    }
    EXPECT_EQ(goo_->isAwayRewardAvailable, c.gooOffer > 0);
    EXPECT_EQ(Shown("AwayPopUp"), c.gooOffer > 0);
    if (c.gooOffer > 0) {
      EXPECT_EQ(goo_->awayReward, c.gooOffer);
    }
    EXPECT_EQ(goo_->currTime, c.gooTime);

    // One tick task each: a second one would count twice. A credit ending on a refill's boundary
    // has made that refill.
    Frames(1);
    EXPECT_EQ(GD().currEnergy, c.energyAfter);
    if (c.energyTime >= 0) {
      EXPECT_EQ(energy_->currTime, c.energyTime + 1);
    }
    EXPECT_EQ(goo_->currTime, c.gooTime + (c.gooOffer > 0 ? 0 : 1)) << "an offer holds the clock";
  }
}

TEST_F(PauseCreditTest, PausesWithNoTickBetweenCreditEachSecondOnce) {
  StartMenu(10);
  PauseFor(200);
  ASSERT_EQ(energy_->currTime, 200);
  PauseFor(200, false);
  EXPECT_EQ(GD().currEnergy, 11);
  EXPECT_EQ(energy_->currTime, 100);
  // A waiting offer grows by the second pause's intervals (201 + 200 s of 100 s each).
  EXPECT_EQ(goo_->awayReward, 4);
}

// Killed right after a resume, before any clock ticks again: the next start must not count the
// pause as time away once more, nor pay the refills it gave.
TEST_F(PauseCreditTest, AKillAfterAResumeDoesNotPayThePauseAgain) {
  StartMenu(10);
  PauseFor(907);
  ASSERT_EQ(GD().currEnergy, 13);
  ASSERT_EQ(goo_->awayReward, 9);
  goo_->ClamAwayReward();
  NewRun();  // same clock, a fraction of a second later
  Load();
  Frames(1);
  EXPECT_EQ(TimeManager::awayTime, 0);
  EXPECT_EQ(GD().currEnergy, 13);
  EXPECT_FALSE(Get<GooTimeReward>("GooPanel")->isAwayRewardAvailable);
}

TEST_F(PauseCreditTest, AClockThatIsNotThereGetsThePauseWhenItNextStarts) {
  StartMenu(10);
  Load(R"({"objects": [{"name": "LevelPanel", "components": [
         {"type": "EnergySystem", "settings": {"timeSpeed": 1000}}]}]})",
       "level.json");
  Frames(1);
  PauseFor(600);
  EXPECT_EQ(GD().currEnergy, 12) << "the level's panel credits at once";

  Load(economy_testing::kMenuScene, "menu.json");
  goo_ = Get<GooTimeReward>("GooPanel");
  Frames(1);
  EXPECT_EQ(GD().currEnergy, 12) << "the menu's panel does not credit the same pause again";
  EXPECT_TRUE(goo_->isAwayRewardAvailable);
  EXPECT_EQ(goo_->awayReward, 6);
  goo_->ClamAwayReward();

  Load(economy_testing::kMenuScene, "again.json");
  goo_ = Get<GooTimeReward>("GooPanel");
  Frames(1);
  EXPECT_FALSE(goo_->isAwayRewardAvailable) << "taken once";
}

// A level as the refill clocks see it: its energy panel is hidden while the player plays and shown
// over the pause popup and at the level's end; the goo store is not there at all.
constexpr const char* kLevelScene = R"({"objects": [{"name": "LevelPanel", "active": false, "components": [
  {"type": "EnergySystem", "settings": {"timeSpeed": 1, "energyAvailTime": 300, "totalEnergyRange": 20}}]}]})";

// The menu with both refill clocks ticking once a second (the energy interval 300 s, the goo one
// 100 s), 2.5 s after it was loaded with 2 energy: the energy count is 2, the goo count 3.
class LevelTimeTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    StartInMenu();
  }
  void StartInMenu() {
    store_->SetInt(keys::CurrEnergy, 2);
    Menu(150);
    energyCount_ = Get<EnergySystem>("EnergyPanel")->currTime;
    gooCount_ = Get<GooTimeReward>("GooPanel")->currTime;
    ASSERT_EQ(energyCount_, 2);
    ASSERT_EQ(gooCount_, 3);
  }
  void Menu(int frames = 1) {
    Load(economy_testing::kMenuScene, "menu" + std::to_string(++loads_) + ".json");
    Frames(frames);
  }
  void Level() { Load(kLevelScene, "level.json"); }
  void Play(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }
  static void ShowPanel(bool shown) { Object("LevelPanel")->SetActive(shown); }
  int energyCount_ = 0;
  int gooCount_ = 0;
  int loads_ = 0;
};

// The game time played in a level counts on both refill clocks, whether the level's panel is shown
// or hidden and although the goo store is not there; the game paused (the pause popup) does not.
TEST_F(LevelTimeTest, TimePlayedInALevelMovesTheMenuClocksOn) {
  struct Case {
    const char* label;
    double before, paused, shown, after;  // seconds played, in the pause popup, with the panel shown, played
    int played;
  };
  const Case cases[] = {
      {"20 s with the panel hidden", 20, 0, 0, 0, 20},
      {"20 s around a 40 s pause popup", 10, 40, 0, 10, 20},
      {"20 s, the panel shown for 5 of them", 10, 0, 5, 5, 20},
      {"the pause popup at once, then 20 s", 0, 30, 0, 20, 20},
      {"five minutes", 300, 0, 0, 0, 300},
      {"an hour", 1800, 60, 10, 1790, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int energy = GD().currEnergy;
    const int goo = GD().totalBlackGoo;
    Level();
    Play(c.before);
    if (c.paused > 0) {
      ShowPanel(true);
      engine_->SetTimeScale(0);
      Play(c.paused);
      engine_->SetTimeScale(1);
      ShowPanel(false);
    }
    if (c.shown > 0) {
      ShowPanel(true);
      Play(c.shown);
      ShowPanel(false);
    }
    Play(c.after);
    Menu();
    auto* panel = Get<EnergySystem>("EnergyPanel");
    auto* store = Get<GooTimeReward>("GooPanel");
    // One energy and one goo per whole interval; the goo store starts one past its leftover. The
    // part of a tick that had passed when the menu was left may complete one more by the return.
    const int energyTicks = energyCount_ + c.played;
    EXPECT_EQ(GD().currEnergy, energy + energyTicks / 300);
    EXPECT_NEAR(panel->currTime, energyTicks % 300 + 0.5, 0.5);
    const int gooTicks = gooCount_ + c.played;
    EXPECT_EQ(GD().totalBlackGoo, goo + gooTicks / 100);
    if (GD().totalBlackGoo != goo) {
      EXPECT_EQ(Stored(keys::TotalBlackGoo), GD().totalBlackGoo);
    }
    EXPECT_NEAR(store->currTime, gooTicks % 100 + 1.5, 0.5);
    EXPECT_FALSE(store->isAwayRewardAvailable) << "time played is not time away";
    EXPECT_FALSE(Shown("AwayPopUp"));
    // The next case leaves a menu whose clocks have ticked (and stored their counts) again.
    Frames(149);
    energyCount_ = panel->currTime;
    gooCount_ = store->currTime;
  }
}

// Quitting in a level: the next run finds the level's time in the stored counts (the stores lag by
// up to a tick, as a ticking clock's do) and adds only its own time away.
TEST_F(LevelTimeTest, ARunThatEndsInALevelKeepsTheTimePlayedThere) {
  for (const bool shownOnce : {false, true}) {
    SCOPED_TRACE(shownOnce ? "the panel shown once" : "the panel never shown");
    NewRun();
    store_->DeleteAll();
    StartInMenu();
    Level();
    if (shownOnce) {
      ShowPanel(true);
      Play(5);
      ShowPanel(false);
    }
    Play(shownOnce ? 145 : 150);
    EXPECT_EQ(GD().currEnergy, 2);
    EXPECT_GE(Stored(keys::EnergySystemTimer), energyCount_ + 149);
    EXPECT_LE(Stored(keys::EnergySystemTimer), energyCount_ + 150);
    EXPECT_GE(Stored(keys::GooTimeReward), gooCount_ + 149);
    EXPECT_LE(Stored(keys::GooTimeReward), gooCount_ + 150);

    const int energyStored = Stored(keys::EnergySystemTimer);
    NewRun();
    LeftSecondsAgo(30);
    Menu();
    EXPECT_EQ(GD().currEnergy, 2);
    EXPECT_EQ(Get<EnergySystem>("EnergyPanel")->currTime, energyStored + 30);
  }
}

// An away reward waiting for its claim holds the goo clock, in a level too: the level's time
// neither grows the offer nor is paid as refills from the offer's stored ticks. The claim starts
// the count again, and from then on the level's time counts. Here the offer comes from a pause of
// the application during a level, so the count had been running in this run before it was held.
TEST_F(LevelTimeTest, AnAwayRewardWaitingHoldsTheGooClockThroughALevel) {
  Level();
  Play(10);
  Get<TimeManager>("Clock")->TimeManager_();
  engine_->ApplicationPause(true);
  engine::DateTime::SetClockOffsetSeconds(250.5);
  engine_->ApplicationPause(false);
  Menu();
  auto* store = Get<GooTimeReward>("GooPanel");
  ASSERT_TRUE(store->isAwayRewardAvailable);
  const int offer = store->awayReward;
  ASSERT_GE(offer, 2);
  const int goo = GD().totalBlackGoo;
  Level();
  Play(300);
  Menu();
  store = Get<GooTimeReward>("GooPanel");
  EXPECT_TRUE(store->isAwayRewardAvailable);
  EXPECT_EQ(store->awayReward, offer);
  EXPECT_EQ(GD().totalBlackGoo, goo);

  store->ClamAwayReward();
  Frames(150);
  const int count = store->currTime;
  Level();
  Play(20);
  Menu();
  EXPECT_NEAR(Get<GooTimeReward>("GooPanel")->currTime, count + 20 + 1.5, 0.5);
}

}  // namespace
}  // namespace goo
