#pragma once

#include <cstdint>
#include <random>

namespace engine {

// A seedable sequence of random numbers. A seed always yields the same sequence on every build and
// platform: numbers come straight from the standardised 32-bit Mersenne Twister through our own
// mapping, never through the standard distributions, whose output differs between library versions.
class RandomStream {
 public:
  static constexpr uint32_t kDefaultSeed = 5489u;

  explicit RandomStream(uint32_t seed = kDefaultSeed) : generator_(seed) {}

  void InitState(uint32_t seed) { generator_.seed(seed); }

  // Both ends can be returned; the bounds may come in either order.
  float Range(float min, float max);

  // `max` is never returned, `min` can be: [min, max) when min < max, (max, min] when min > max, and min
  // itself when they are equal.
  int Range(int min, int max);

  // In [0, 1], both ends included.
  float Value();

 private:
  uint32_t Below(uint32_t span);
  double UnitInclusive();

  std::mt19937 generator_;
};

// The game's process-wide sequence, the one a seed (--seed, a script's seed step) replays. Draws
// whose moment the play does not decide (a download's arrival) take a RandomStream of their own, so
// they never move this sequence.
//
// Until InitState is called the generator runs from kDefaultSeed, so an unseeded run is reproducible too.
class Random {
 public:
  static constexpr uint32_t kDefaultSeed = RandomStream::kDefaultSeed;

  static void InitState(uint32_t seed);
  static float Range(float min, float max);
  static int Range(int min, int max);
  static float Value();
};

}  // namespace engine
