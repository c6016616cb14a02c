#include "platform/services/random.h"

#include <utility>

namespace engine {
namespace {

RandomStream& Game() {
  static RandomStream stream;
  return stream;
}

}  // namespace

// Uniform in [0, span) without the bias of a plain modulo; span is at most 2^32 - 1.
uint32_t RandomStream::Below(uint32_t span) {
  // Draws under `threshold` belong to an incomplete final block of `span` values and are thrown away.
  const uint32_t threshold = static_cast<uint32_t>(-span) % span;
  uint32_t draw = 0;
  do {
    draw = static_cast<uint32_t>(generator_());
  } while (draw < threshold);
  return draw % span;
}

double RandomStream::UnitInclusive() {
  return static_cast<double>(generator_()) / 4294967295.0;
}

float RandomStream::Range(float min, float max) {
  if (min > max) {
    std::swap(min, max);
  }
  // Rounding to float can land one step past a bound, which the inclusive contract does not allow.
  const double result = min + (static_cast<double>(max) - min) * UnitInclusive();
  const auto value = static_cast<float>(result);
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

int RandomStream::Range(int min, int max) {
  if (min == max) {
    return min;
  }
  // The span of the full int range is 2^32 - 1, which only fits unsigned.
  if (min < max) {
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + Below(span));
  }
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(min) - max);
  return static_cast<int>(static_cast<int64_t>(min) - Below(span));
}

float RandomStream::Value() {
  return static_cast<float>(UnitInclusive());
}

void Random::InitState(uint32_t seed) {
  Game().InitState(seed);
}

float Random::Range(float min, float max) {
  return Game().Range(min, max);
}

int Random::Range(int min, int max) {
  return Game().Range(min, max);
}

float Random::Value() {
  return Game().Value();
}

}  // namespace engine
