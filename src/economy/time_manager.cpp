#include "economy/time_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "platform/player_prefs.h"
#include "platform/services/date_time.h"
#include "platform/services/log.h"

namespace goo {

int TimeManager::timeInSec = 0;
int TimeManager::awayTime = 0;
engine::Ref<TimeManager> TimeManager::running_;

void TimeManager::Declare(engine::Declaration<TimeManager>& d) {
  d.Field("timeSpeed", &TimeManager::timeSpeed)
      .Field("rewardTime", &TimeManager::rewardTime)
      .Field("passedTime", &TimeManager::passedTime)
      .Method("AwayTime", &TimeManager::AwayTime)
      .Method("TimeManager_", &TimeManager::TimeManager_);
}

void TimeManager::ResetRun() {
  timeInSec = 0;
  awayTime = 0;
  running_ = nullptr;
}

void TimeManager::Awake() {
  engine::DontDestroyOnLoad(gameObject());
  if (running_ && running_.Get() != this) {
    // A second clock would work out the away time again from this run's own count and tick twice
    // as fast; the first one goes on serving the run.
    engine::Log::Info("TimeManager: a clock already runs; '" + gameObject()->name + "' stays idle");
    return;
  }
  running_ = this;
  AwayTime();
  TimeManager_();
  // Here timeSpeed is the interval itself, not ticks per second as in the refill clocks.
  float interval = timeSpeed;
  if (!(std::isfinite(interval) && interval > 0)) {
    engine::Log::Error("TimeManager: timeSpeed " + std::to_string(timeSpeed) +
                       " is not a positive number of seconds; the clock ticks once a second");
    interval = 1;
  }
  InvokeRepeating("TimeManager_", interval, interval);
}

void TimeManager::AwayTime() {
  // The stored tick count is not read: those ticks were played, and the refill clocks counted them
  // while they ran. It is still written, as every run has written it.
  const engine::DateTime now = engine::DateTime::Now();
  const std::string nowText = now.ToString("O");
  rewardTime = engine::PlayerPrefs::GetString(keys::LeavingTime, nowText);
  std::optional<engine::DateTime> leaving = engine::DateTime::Parse(rewardTime);
  if (!leaving) {
    // Only this clock writes the key, so a text it cannot read is damage; the next tick replaces it.
    engine::Log::Error("TimeManager: stored leaving time \"" + rewardTime +
                       "\" cannot be read; no time away is counted");
    rewardTime = nowText;
    leaving = now;
  }
  const double passed = leaving->SecondsSince(now);
  passedTime = static_cast<float>(passed);
  // Away is only the whole seconds since the previous run's latest tick; a clock set back (the tick
  // lies ahead of now) credits nothing, as in a pause.
  const double away = std::isfinite(passed) ? -passed : 0.0;
  awayTime = static_cast<int>(std::clamp(std::floor(away), 0.0, static_cast<double>(INT_MAX)));
  timeInSec = 1;
}

void TimeManager::OnApplicationPause(bool paused) {
  // Nothing to do on the way out: every tick already stores the time it ran.
  if (paused || running_.Get() != this) return;
  const int seconds = SecondsSinceLatestTick();
  if (seconds <= 0) return;
  engine::Log::Info("TimeManager: " + std::to_string(seconds) + " s away in a pause go to the refill clocks");
  EnergySystem::CreditPause(seconds);
  GooTimeReward::CreditPause(seconds);
}

int TimeManager::SecondsSinceLatestTick() {
  const std::string stored = engine::PlayerPrefs::GetString(keys::LeavingTime, "");
  std::optional<engine::DateTime> from = engine::DateTime::Parse(stored);
  if (!from) {
    engine::Log::Error("TimeManager: stored leaving time \"" + stored +
                       "\" cannot be read; the pause credits no time away");
    return 0;
  }
  // Two pauses with no tick between them would otherwise both count from the same tick.
  if (stored == resumedFrom_) from = resumedThrough_;
  const double passed = engine::DateTime::Now().SecondsSince(*from);
  const int seconds =
      static_cast<int>(std::clamp(std::floor(passed), 0.0, static_cast<double>(kMaxPauseSeconds)));
  resumedThrough_ = from->AddSeconds(seconds);
  // Stored at once, with the credit: a run killed before the next tick would otherwise find the
  // tick before the pause as its latest one and count the pause again at its next start.
  resumedFrom_ = resumedThrough_.ToString("O");
  engine::PlayerPrefs::SetString(keys::LeavingTime, resumedFrom_);
  return seconds;
}

void TimeManager::TimeManager_() {
  timeInSec = economy::SaturatingAdd(timeInSec, 1);
  engine::PlayerPrefs::SetInt(keys::timeInSec, timeInSec);
  engine::PlayerPrefs::SetString(keys::LeavingTime, engine::DateTime::Now().ToString("O"));
  // This clock lives through every scene; the refill clocks do not (the level's energy panel is
  // hidden during play, the goo store is only in the menu). Their counts go on with this tick, so
  // the time played in a level refills, and a run that ends there has stored it.
  EnergySystem::CountStandingClock();
  GooTimeReward::CountStandingClock();
}

}  // namespace goo
