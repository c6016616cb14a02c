/*
 * Checks the clock that counts seconds of play and works out how long the player was away. Each
 * test fills the store, loads a scene holding just the clock and reads the static awayTime and
 * timeInSec, which belong to the run and not to one component. A load works out the away time from
 * the stored count and leaving time, restarts the count at 1 and ticks at once, so 2 is the
 * starting point for the later sums.
 */
#include "economy/time_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"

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

TEST_F(TimeManagerTest, AwayTimeIsTheStoredCountPlusTheWholeSecondsSinceTheLastTick) {
  struct Case {
    const char* label;
    int storedCount;
    double leavingFromNow;  // seconds; negative is in the past
    int awayTime;
  };
  // Fractions are dropped: 120 + 90.6 gives 210. They also leave some tenths of a second for the
  // load itself without changing the result. A leaving time in the future counts by its distance,
  // and a century (3,153,600,000 s) stops at the largest int instead of wrapping round.
  const Case cases[] = {
      {"left 90.6 s ago", 120, -90.6, 210},
      {"clock set back by 50 s", 0, 50.4, 50},
      {"left a day ago", 3, -86400.2, 86403},
      {"left a century ago", 5, -100.0 * 365 * 86400, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A later clock in the same run does not work out the away time again, so each row needs a new
    // run.
    NewRun();
    store_->SetInt(keys::timeInSec, c.storedCount);
    store_->SetString(keys::LeavingTime, TimeFromNow(c.leavingFromNow));
    LoadClock();
    EXPECT_EQ(TimeManager::awayTime, c.awayTime);
    EXPECT_EQ(TimeManager::timeInSec, 2);
  }
}

TEST_F(TimeManagerTest, UnreadableLeavingTimeCountsAsAbsentAndIsReplacedByTheNextTick) {
  store_->SetInt(keys::timeInSec, 7);
  store_->SetString(keys::LeavingTime, "last Tuesday");
  LoadClock();
  EXPECT_EQ(TimeManager::awayTime, 7);
  EXPECT_EQ(ErrorLines("leaving time"), 1);
  // The tick made during the load has already replaced the bad text.
  EXPECT_TRUE(engine::DateTime::Parse(store_->GetString(keys::LeavingTime, "")));
  // 70 frames are a little over one second: one more tick, from 2 to 3.
  Frames(70);  // the clock keeps ticking
  EXPECT_EQ(Stored(keys::timeInSec), 3);
}

TEST_F(TimeManagerTest, NegativeStoredCountIsTakenAsZero) {
  store_->SetInt(keys::timeInSec, -500);
  // The half second gives the load time to run without reaching 11.
  store_->SetString(keys::LeavingTime, TimeFromNow(-10.5));
  LoadClock();
  EXPECT_EQ(TimeManager::awayTime, 10);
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
  store_->SetInt(keys::timeInSec, 40);
  LoadClock();
  ASSERT_EQ(TimeManager::awayTime, 40);
  // One more second brings the count to 3; the two seconds after the second clock appears bring it
  // to 5.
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

}  // namespace
}  // namespace goo
