#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/services/date_time.h"

namespace goo {

// The away-time clock: ticks while the game runs, stores the count and the time of the latest tick,
// and at the start of the next run turns the whole seconds since that tick into the time away the
// refill clocks credit. When the application comes back from a pause it hands the refill clocks the
// whole seconds since its latest tick.
class TimeManager : public engine::Component {
 public:
  static int timeInSec;
  static int awayTime;
  // The most one pause credits: far more than any refill clock can use, far inside a tick count.
  static constexpr int kMaxPauseSeconds = 30 * 24 * 3600;

  float timeSpeed = 1;
  // The previous run's latest tick and its distance from now, as read back at start ("O" text and
  // seconds; the date type of the platform stays out of the settings).
  std::string rewardTime;
  float passedTime = 0;

  static void Declare(engine::Declaration<TimeManager>& d);

  void Awake() override;
  void OnApplicationPause(bool paused) override;

  void AwayTime();
  void TimeManager_();

  // Forgets the run: the statics above and which clock is the run's. For tests, which play many runs
  // in one process.
  static void ResetRun();

 private:
  // The clock that serves this run; a second one created later stays idle.
  static engine::Ref<TimeManager> running_;

  // The whole seconds from the latest stored tick (or the end of the last resume's credit, when no
  // tick came since) to now; 0 when the clock was set back or the stored time cannot be read.
  int SecondsSinceLatestTick();
  // The stored tick the last resume counted from, and where its credit ended.
  std::string resumedFrom_;
  engine::DateTime resumedThrough_;
};

}  // namespace goo
