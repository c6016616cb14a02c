#pragma once

#include <cstdint>

namespace engine {

// Process-wide seedable random numbers. A seed always yields the same sequence on every build and
// platform: numbers come straight from the standardised 32-bit Mersenne Twister through our own mapping,
// never through the standard distributions, whose output differs between library versions.
//
// Until InitState is called the generator runs from kDefaultSeed, so an unseeded run is reproducible too.
class Random {
 public:
  static constexpr uint32_t kDefaultSeed = 5489u;

  static void InitState(uint32_t seed);

  // Both ends can be returned; the bounds may come in either order.
  static float Range(float min, float max);

  // `max` is never returned, `min` can be: [min, max) when min < max, (max, min] when min > max, and min
  // itself when they are equal.
  static int Range(int min, int max);

  // In [0, 1], both ends included.
  static float Value();
};

}  // namespace engine
