#include "economy/economy_limits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "economy/time_manager.h"
#include "platform/engine.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "screens/canvas_manager.h"

namespace goo::economy {

float TickSeconds(float timeSpeed, std::string_view owner, bool& reported) {
  if (std::isfinite(timeSpeed) && timeSpeed > 0) {
    const float seconds = 1 / timeSpeed;
    if (std::isfinite(seconds)) return seconds;
  }
  if (!reported) {
    reported = true;
    engine::Log::Error(std::string(owner) + ": timeSpeed " + std::to_string(timeSpeed) +
                       " is not a positive number; the clock ticks once a second");
  }
  return 1;
}

float ValidDuration(float seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

int RefillInterval(int ticks, std::string_view owner, std::string_view field, bool& reported) {
  if (ticks > 0) return ticks;
  if (!reported) {
    reported = true;
    engine::Log::Error(std::string(owner) + ": " + std::string(field) + " " + std::to_string(ticks) +
                       " is not a positive number of ticks; the refill clock stands");
  }
  return 0;
}

int64_t StoredTicksPlusAway(std::string_view key, std::string_view owner, AwayAccount& account) {
  int stored = engine::PlayerPrefs::GetInt(key, 0);
  if (stored < 0) {
    engine::Log::Error(std::string(owner) + ": stored timer " + std::to_string(stored) +
                       " is negative; 0 is used");
    stored = 0;
  }
  int64_t ticks = stored;
  // The away time belongs to the run, not to each scene: crediting it at every start would pay the
  // same absence again with each scene change.
  if (!account.startCredited) ticks += std::max(0, TimeManager::awayTime);
  account.startCredited = true;
  ticks += std::max(0, std::exchange(account.pausedSeconds, 0));
  return ticks;
}

namespace {

double GameTime() {
  return engine::Engine::Current().time();
}

}  // namespace

void CountFromNow(AwayAccount& account, float tickSeconds) {
  account.countedThrough = GameTime();
  account.tickSeconds = tickSeconds;
}

void StopCount(AwayAccount& account) {
  account.countedThrough = -1;
}

int64_t TakeStand(AwayAccount& account) {
  if (account.countedThrough < 0 || !(account.tickSeconds > 0)) return 0;
  const double stood = GameTime() - account.countedThrough;
  if (!(stood >= account.tickSeconds)) return 0;
  const double ticks = std::min(std::floor(stood / account.tickSeconds), static_cast<double>(INT_MAX));
  // Only whole ticks are taken: the rest of a tick stays owed, so many short stands lose nothing.
  account.countedThrough += ticks * account.tickSeconds;
  return static_cast<int64_t>(ticks);
}

float UntilNextTick(const AwayAccount& account, float tickSeconds) {
  if (account.countedThrough < 0) return tickSeconds;
  const double due = account.countedThrough + account.tickSeconds - GameTime();
  return static_cast<float>(std::clamp(due, 0.0, static_cast<double>(tickSeconds)));
}

Countdown CountdownAt(int currTime, int interval) {
  Countdown c;
  c.r = static_cast<int>(((static_cast<int64_t>(currTime) % interval) + interval) % interval);
  // Hours are not shown: an interval of an hour or more shows the minutes and seconds left over.
  const int left = (interval - c.r) % 3600;
  c.mint = left / 60;
  c.sec = left % 60;
  c.text = CanvasManager::TwoDigits(c.mint) + ":" + CanvasManager::TwoDigits(c.sec);
  return c;
}

}  // namespace goo::economy
