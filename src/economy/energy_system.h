#pragma once

#include <cstdint>

#include "economy/economy_limits.h"
#include "platform/engine.h"

namespace engine {
class Text;
class Image;
class Button;
}  // namespace engine

namespace goo {

// The energy panel: the amount, a bar and the countdown to the next refill; it runs the refill
// clock, pays for level starts with a short deduct animation whose end hook changes the scene, and
// starts the video purchase in the menu. The menu has one and every level has one.
class EnergySystem : public engine::Component {
 public:
  engine::Ref<engine::Text> currEnergyUI;
  engine::Ref<engine::Text> energyTimmerUI;
  engine::Ref<engine::Text> deductEnergyUI;
  engine::Ref<engine::Image> energyBarUI;
  engine::Ref<engine::Button> buyEnergyPopUpButton;
  engine::Ref<engine::Button> buyEnergyButton;
  engine::Ref<engine::GameObject> deductEnergy;
  engine::Ref<engine::Transform> buyEnergyStartPos;
  float timeSpeed = 1;
  int buyEnergyAmount = 4;
  int energyAvailTime = 300;
  int totalEnergyRange = 20;
  int energyAmountOnTime = 1;
  int deductEnergyAmount = 4;
  int mint = 0;
  int sec = 0;
  int currTime = 1;
  bool isTimerStarted = false;
  bool isTimeRewardAdded = false;
  bool isEnergyLevelFull = false;

  static void Declare(engine::Declaration<EnergySystem>& d);

  void Start() override;
  void OnEnable() override;
  void Update() override;

  bool IsEnergyLevelFull() const;
  // Pays the amount, stores it and plays the deduct animation.
  void DeductEnergy(int ammount);
  void BuyEnergyButton();
  void EnergyReward();
  void EnergyCollectedAfterEffect();
  void RestartTimer();
  engine::Coroutine StartTimer();

  // The whole seconds of a pause that has just ended: the panel that started last, while it is
  // there, credits them at once from where its countdown stands; else the next panel to start does.
  static void CreditPause(int seconds);
  // The run's clock ticks in every scene: while no panel ticks (the level's is hidden, or none is
  // there), the game time goes into the count, so a run that ends in a level keeps it.
  static void CountStandingClock();

  // Forgets what this run's panels credited. For tests, which play many runs in one process.
  static void ResetRun();

 private:
  // The run's away time is credited by the first panel that starts; later panels (every level has
  // one) carry on from the stored tick count alone, plus the pauses no panel was there for.
  static economy::AwayAccount away_;
  static engine::Ref<EnergySystem> live_;

  void CreditStoredTime(int64_t stood);
  // Whole intervals of `seconds` (ticks into the current interval) become energy; the rest is where
  // the countdown stands. Stored when an interval was paid, or when `store` says so.
  void CreditSeconds(int64_t seconds, bool store = false);
  void RunTimer();
  void RefreshAmount();
  float TickLength();
  // The interval, or 0 when the scene's value cannot be used (the clock then stands).
  int Interval();

  engine::CoroutineHandle timer_;
  bool reportedSpeed_ = false;
  bool reportedInterval_ = false;
};

}  // namespace goo
