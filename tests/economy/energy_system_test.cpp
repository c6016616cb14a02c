#include "economy/energy_system.h"

#include <gtest/gtest.h>

#include <string>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"

namespace goo {
namespace {

using economy_testing::EconomyTest;

class EnergySystemTest : public EconomyTest {
 protected:
  // The menu scene; `tweak` changes the panel's settings before it starts.
  // A tick per frame, unless `tweak` says otherwise.
  void LoadMenu(const std::function<void(EnergySystem&)>& tweak = {}) {
    Load();
    panel_ = Get<EnergySystem>("EnergyPanel");
    // ASSERT_TRUE needs a function that returns void, so the panel is handed to the tests through
    // panel_.
    ASSERT_TRUE(panel_);
    // Set ahead of the tweak, so that a test can still put its own speed in its place.
    panel_->timeSpeed = 1000;
    if (tweak) tweak(*panel_);
  }
  std::string Shown() const { return TextOf("EnergyText"); }
  std::string Countdown() const { return TextOf("EnergyTimer"); }
  float Bar() const { return Get<engine::Image>("EnergyBar")->fillAmount; }
  EnergySystem* panel_ = nullptr;
};

TEST_F(EnergySystemTest, FirstRunIsFullWithCountdownAndBuyButtonHidden) {
  LoadMenu();
  Frames(3);
  EXPECT_EQ(GD().currEnergy, 20);
  EXPECT_EQ(Shown(), "20/20");
  EXPECT_FLOAT_EQ(Bar(), 1);
  EXPECT_FALSE(Object("EnergyTimer")->activeSelf());
  EXPECT_FALSE(Object("EnergyOpen")->activeSelf());
  EXPECT_TRUE(panel_->isEnergyLevelFull);
  EXPECT_FALSE(panel_->isTimerStarted) << "a full panel's clock ends at its next check";
}

TEST_F(EnergySystemTest, DeductionFromFullShowsTheAmountBarAndAFreshInterval) {
  LoadMenu();
  // Three frames let the full panel's clock end, so the deduction has to start it again.
  Frames(3);
  panel_->DeductEnergy(4);
  EXPECT_EQ(Stored(keys::CurrEnergy), 16);
  EXPECT_TRUE(Object("DeductAnimation")->activeSelf());
  EXPECT_EQ(TextOf("DeductText"), "4");
  Frames(1);
  EXPECT_EQ(Shown(), "16/20");
  EXPECT_FLOAT_EQ(Bar(), 0.8f);
  // One tick into the 300 s interval leaves 299 s.
  EXPECT_EQ(Countdown(), "04:59");
  EXPECT_TRUE(Object("EnergyTimer")->activeSelf());
  EXPECT_TRUE(Object("EnergyOpen")->activeSelf());
  EXPECT_TRUE(panel_->isTimerStarted);
  Frames(60);
  EXPECT_EQ(Countdown(), "04:00");
  EXPECT_EQ(Stored(keys::EnergySystemTimer), panel_->currTime);
}

TEST_F(EnergySystemTest, AwayTimeIsCreditedOneEnergyPerWholeInterval) {
  struct Case {
    int stored, awayTime, timer, energy, currTime;
  };
  // away 1000 + stored 100 over 300: three intervals and 200 left over; the sum is capped at 20.
  // A leftover of 0 is a boundary the credit settled: no second refill in the first frame.
  const Case cases[] = {{10, 1000, 100, 13, 200},
                        {19, 1000, 100, 20, 200},
                        {10, 250, 40, 10, 290},
                        {10, 500, 100, 12, 0},
                        {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " + away " + std::to_string(c.awayTime));
    NewRun();
    store_->DeleteAll();
    store_->SetInt(keys::CurrEnergy, c.stored);
    LeftSecondsAgo(c.awayTime);
    store_->SetInt(keys::EnergySystemTimer, c.timer);
    LoadMenu();
    ASSERT_EQ(TimeManager::awayTime, c.awayTime);
    Frames(1);
    EXPECT_EQ(GD().currEnergy, c.energy);
    EXPECT_EQ(panel_->currTime, c.currTime);
    if (c.energy != c.stored) {
      EXPECT_EQ(Stored(keys::CurrEnergy), c.energy);
    }
  }
}

TEST_F(EnergySystemTest, AwayTimeIsCreditedOncePerRun) {
  store_->SetInt(keys::CurrEnergy, 5);
  LeftSecondsAgo(900);
  LoadMenu();
  Frames(1);
  ASSERT_EQ(GD().currEnergy, 8);
  // A level's panel starting later in the run carries on from the stored tick count only.
  store_->SetInt(keys::EnergySystemTimer, 10);
  auto* levelPanel = engine::CreateGameObject("LevelPanel")->AddComponent<EnergySystem>();
  Frames(1);
  EXPECT_EQ(GD().currEnergy, 8);
  EXPECT_EQ(levelPanel->currTime, 10);

  NewRun();  // the next run credits its own away time
  LeftSecondsAgo(600);
  store_->SetInt(keys::EnergySystemTimer, 0);
  LoadMenu();
  Frames(1);
  EXPECT_EQ(GD().currEnergy, 10);
}

TEST_F(EnergySystemTest, RefillsComeIntervalMinusOneTicksApartAndStopAtTheMaximum) {
  store_->SetInt(keys::CurrEnergy, 18);
  LoadMenu([](EnergySystem& e) { e.energyAvailTime = 5; });
  // Each frame is one tick. Frames until the energy changes, and the countdown seen just before.
  auto untilRefill = [&](int& frames, std::string& lastCountdown) {
    const int start = GD().currEnergy;
    // The frame that brings the refill is counted too. The limit of 50 ends the wait if no refill
    // comes.
    for (frames = 0; frames < 50 && GD().currEnergy == start; ++frames) {
      lastCountdown = Countdown();
      Frames(1);
    }
  };
  int frames = 0;
  std::string last;
  // This wait depends on where the count stood at the load, so its length is not compared; it
  // brings the clock to the start of an interval for the wait that is measured.
  untilRefill(frames, last);
  EXPECT_EQ(GD().currEnergy, 19);
  EXPECT_EQ(Countdown(), "00:05") << "the full interval shows only in the frame of the refill";
  untilRefill(frames, last);
  EXPECT_EQ(GD().currEnergy, 20);
  EXPECT_EQ(frames, 4) << "two refills are interval - 1 ticks apart";
  EXPECT_EQ(last, "00:01");
  // The clock ends at a check after the last refill, not in the refill itself, hence the extra
  // frames.
  Frames(2);
  EXPECT_EQ(Stored(keys::CurrEnergy), 20);
  EXPECT_TRUE(panel_->isEnergyLevelFull);
  EXPECT_FALSE(panel_->isTimerStarted);
  EXPECT_FALSE(Object("EnergyTimer")->activeSelf());
  const int timer = Stored(keys::EnergySystemTimer);
  Frames(10);
  EXPECT_EQ(Stored(keys::EnergySystemTimer), timer) << "a full panel's clock stands";
}

// A run may end in the second after a credit, before the clock's next tick stores its count. The
// credit's reset must be in the store by then, or the next start pays the same interval again.
TEST_F(EnergySystemTest, ACreditIsStoredWithItsClocksReset) {
  struct Case {
    const char* label;
    int storedTimer;  // of a 300 s interval
    int away;         // whole seconds since the previous run's latest tick
    bool pause;       // the credit comes from a pause of `away` s instead of from the start
  };
  const Case cases[] = {
      {"a refill while the menu runs", 299, 0, false},
      {"time away credited at the start", 299, 2, false},
      {"a pause credited on resume", 100, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewRun();
    store_->DeleteAll();
    engine::DateTime::SetClockOffsetSeconds(0);
    store_->SetInt(keys::CurrEnergy, 10);
    store_->SetInt(keys::EnergySystemTimer, c.storedTimer);
    if (!c.pause) LeftSecondsAgo(c.away);
    // The shipped speed: one tick a second, so a credit's frame and the next tick are apart.
    LoadMenu([](EnergySystem& e) { e.timeSpeed = 1; });
    Frames(1);
    if (c.pause) {
      engine_->ApplicationPause(true);
      engine::DateTime::SetClockOffsetSeconds(c.away + 0.5);
      engine_->ApplicationPause(false);
    }
    for (int i = 0; i < 90 && GD().currEnergy == 10; ++i) Frames(1);
    ASSERT_EQ(GD().currEnergy, 11);
    Frames(10);

    // Quit before the next tick and start again: a second after the latest tick, or (the pause) on
    // the same clock, with the tick before the pause still the latest one stored.
    NewRun();
    if (!c.pause) LeftSecondsAgo(1);
    LoadMenu([](EnergySystem& e) { e.timeSpeed = 1; });
    Frames(1);
    EXPECT_EQ(GD().currEnergy, 11) << "paid once";
    EXPECT_EQ(Stored(keys::CurrEnergy), 11);
  }
}

TEST_F(EnergySystemTest, IntervalRefillIsCappedAtTheMaximum) {
  store_->SetInt(keys::CurrEnergy, 19);
  // With 3 of 5 ticks already counted, the refill falls within the four frames below. Without the
  // cap 19 + 5 would give 24.
  store_->SetInt(keys::EnergySystemTimer, 3);
  LoadMenu([](EnergySystem& e) {
    e.energyAvailTime = 5;
    e.energyAmountOnTime = 5;
  });
  Frames(4);
  EXPECT_EQ(GD().currEnergy, 20);
  EXPECT_EQ(Shown(), "20/20");
  Frames(3);
  EXPECT_FALSE(panel_->isTimerStarted);
}

TEST_F(EnergySystemTest, HiddenPanelResumesItsCountWhenShownAgain) {
  store_->SetInt(keys::CurrEnergy, 10);
  LoadMenu();
  Frames(5);
  const int before = panel_->currTime;
  panel_->gameObject()->SetActive(false);
  Frames(30);
  EXPECT_EQ(panel_->currTime, before) << "the count stands while hidden";
  EXPECT_TRUE(panel_->isTimerStarted);
  panel_->gameObject()->SetActive(true);
  Frames(10);
  // A lower bound, which leaves room for two of the ten frames to pass before the count moves
  // again.
  EXPECT_GE(panel_->currTime, before + 8);
}

TEST_F(EnergySystemTest, UnusableSettingsAreReportedOnceAndStopNothingElse) {
  store_->SetInt(keys::CurrEnergy, 10);
  LeftSecondsAgo(5000);
  LoadMenu([](EnergySystem& e) {
    e.energyAvailTime = 0;
    e.timeSpeed = -1;
  });
  Frames(5);
  EXPECT_EQ(ErrorLines("energyAvailTime"), 1);
  EXPECT_EQ(GD().currEnergy, 10) << "no credit without an interval";
  EXPECT_EQ(panel_->currTime, 5000) << "the count is kept whole";
  EXPECT_EQ(Shown(), "10/20");
  EXPECT_FALSE(Object("EnergyTimer")->activeSelf());
  EXPECT_TRUE(Object("EnergyOpen")->activeSelf());

  Frames(121);
  EXPECT_EQ(ErrorLines("timeSpeed"), 1);
  EXPECT_EQ(panel_->currTime, 5002) << "a bad speed ticks once a second";
}

TEST_F(EnergySystemTest, NegativeStoredTimerIsTakenAsZero) {
  store_->SetInt(keys::EnergySystemTimer, -7);
  LoadMenu();
  Frames(1);
  EXPECT_EQ(panel_->currTime, 0);
  EXPECT_EQ(ErrorLines("stored timer"), 1);
}

TEST_F(EnergySystemTest, MenuPurchaseRecordsItselfAndInTheEditorFliesInUpToTheCap) {
  store_->SetInt(keys::CurrEnergy, 18);
  // At a tick per frame the 302 frames of this test would pass the 300-tick interval, and a timed
  // refill would be mistaken for the purchase.
  LoadMenu([](EnergySystem& e) { e.timeSpeed = 1; });
  Frames(2);
  AdRewardManager* router = AdRewardManager::RM.Get();
  ASSERT_TRUE(router);
  panel_->BuyEnergyButton();
  EXPECT_EQ(router->rewardType, AdRewardManager::RewardType::BuyEnergy);
  EXPECT_EQ(router->energySystem.Get(), panel_);
  Frames(150);
  EXPECT_EQ(GD().currEnergy, 18) << "no video, no energy";

  SetEditor(true);
  // Opened by hand so that the after-effect at the end has something to close.
  Object("BuyEnergyPopUp")->SetActive(true);
  panel_->BuyEnergyButton();
  EXPECT_FALSE(Get<engine::Button>("EnergyWatch")->interactable);
  EXPECT_EQ(MenuCanvasManager::MC->afterEffect, MenuCanvasManager::AfterEffect::EnergyCollected);
  Frames(150);
  // The purchase is worth 4 (the next test goes from 3 to 7), but just 2 fit below the maximum.
  EXPECT_EQ(GD().currEnergy, 20);
  EXPECT_EQ(Stored(keys::CurrEnergy), 20);
  panel_->EnergyCollectedAfterEffect();
  EXPECT_FALSE(Object("BuyEnergyPopUp")->activeSelf());
}

TEST_F(EnergySystemTest, PurchaseWithoutACollectorAddsTheEnergyAtOnce) {
  store_->SetInt(keys::CurrEnergy, 3);
  LoadMenu();
  // With no collector there is nothing to fly the items in, so the reward must be added and stored
  // within the call: no frame runs between it and the checks.
  MenuCanvasManager::MC->collector = nullptr;
  Frames(1);
  panel_->EnergyReward();
  EXPECT_EQ(GD().currEnergy, 7);
  EXPECT_EQ(Stored(keys::CurrEnergy), 7);
  EXPECT_EQ(ErrorLines("no menu collector"), 1);
}

}  // namespace
}  // namespace goo
