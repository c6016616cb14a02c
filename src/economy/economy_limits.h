#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// Bounds the economy keeps on numbers that come from the store or from scene settings, so a garbage
// value never reaches an allocation, a division or an overflowing sum.
namespace goo::economy {

// The most goo a player can own. Loading clamps the stored stock to it and every addition stops at it,
// so what a run stores is always what the next run accepts. It also bounds one fly-in's icon count.
inline constexpr int kMaxGoo = 9999;

// Sums of counters (away seconds plus stored ticks) are done wide and brought back into int range.
inline int SaturateToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

inline int SaturatingAdd(int a, int b) {
  return SaturateToInt(static_cast<int64_t>(a) + b);
}

// The seconds one tick takes for a clock whose speed is ticks per second. A speed that is not a
// positive finite number would stop the clock (division by zero) or spin it; such a clock counts
// one tick per second, the value every shipped scene uses. `reported` keeps it to one log line.
float TickSeconds(float timeSpeed, std::string_view owner, bool& reported);

// A duration setting that must be finite and not negative; anything else counts as 0.
float ValidDuration(float seconds);

// A refill interval in ticks, or 0 (the clock stands) when the setting is not positive; `reported`
// keeps the complaint to one log line.
int RefillInterval(int ticks, std::string_view owner, std::string_view field, bool& reported);

// What one kind of refill clock (the energy panels, the goo store) still has to credit of the run's
// time away: the away time worked out when the run started, and the whole seconds of pauses that
// ended while no clock of the kind was running. And how far the kind's count has come in game time:
// a clock that stands (its panel hidden, or gone with its scene) is still owed the time it stood.
struct AwayAccount {
  bool startCredited = false;
  int pausedSeconds = 0;
  // The game time the kind's count has been kept up to; below 0 while no count runs (the energy is
  // full, an away reward waits for its claim, or no clock of the kind has started in this run).
  double countedThrough = -1;
  // The seconds one tick of the latest clock of the kind takes: the stand is counted in its ticks.
  double tickSeconds = 1;
};

// The count of the kind runs from now on, in ticks of `tickSeconds`; StopCount: it does not run.
void CountFromNow(AwayAccount& account, float tickSeconds);
void StopCount(AwayAccount& account);
// The whole ticks of game time since the kind's count was last kept (0 while no count runs); the
// account counts them as kept and holds on to the part of a tick left over. The caller adds them to
// the count, or they are lost.
int64_t TakeStand(AwayAccount& account);
// The game time until the kind's next tick is due, so that a clock that starts again after a stand
// ticks where its count left off; a full tick when no count ran.
float UntilNextTick(const AwayAccount& account, float tickSeconds);

// The ticks a refill clock credits when it starts: its own stored count (a negative one reads as 0)
// plus what its kind's account holds: the away-time clock's seconds at the first start of the run
// only, and the pauses' seconds, which the account then gives up. Wide, so the sum of large counts
// cannot overflow.
int64_t StoredTicksPlusAway(std::string_view key, std::string_view owner, AwayAccount& account);

// What a refill clock's countdown shows at `currTime` ticks into an interval: r is the position in
// the interval (0 at a refill), the rest minutes and seconds left (hours are not shown).
struct Countdown {
  int r = 0;
  int mint = 0;
  int sec = 0;
  std::string text;  // "mm:ss"
};
Countdown CountdownAt(int currTime, int interval);

}  // namespace goo::economy
