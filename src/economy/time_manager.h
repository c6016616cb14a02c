#pragma once

#include <string>

#include "platform/engine.h"

namespace goo {

// The away-time clock: ticks while the game runs, stores the count and the time of the latest tick,
// and at the start of the next run turns them into the seconds the refill clocks credit.
class TimeManager : public engine::Component {
 public:
  static int timeInSec;
  static int awayTime;

  float timeSpeed = 1;
  // The previous run's latest tick and its distance from now, as read back at start ("O" text and
  // seconds; the date type of the platform stays out of the settings).
  std::string rewardTime;
  float passedTime = 0;

  static void Declare(engine::Declaration<TimeManager>& d);

  void Awake() override;

  void AwayTime();
  void TimeManager_();

  // Forgets the run: the statics above and which clock is the run's. For tests, which play many runs
  // in one process.
  static void ResetRun();

 private:
  // The clock that serves this run; a second one created later stays idle.
  static engine::Ref<TimeManager> running_;
};

}  // namespace goo
