/*
 * Converts interleaved 16-bit PCM to another channel count and rate in one pass, blending linearly
 * between the two input frames around each output position, which advances by `step` input frames.
 */
#include "platform/internal/audio/resample.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<int16_t> ResamplePcm(std::span<const int16_t> in, int inChannels, int outChannels, double step) {
  std::vector<int16_t> out;
  // Written as a negation so that a NaN step is refused too.
  if (inChannels <= 0 || outChannels <= 0 || !(step > 0)) return out;
  // Samples of an incomplete last frame are dropped.
  const size_t inFrames = in.size() / static_cast<size_t>(inChannels);
  if (inFrames == 0) return out;
  // Rounding up keeps the tail: 5 frames at step 2 give 3, read at 0, 2 and 4.
  const auto outFrames = static_cast<size_t>(std::ceil(static_cast<double>(inFrames) / step));
  out.resize(outFrames * static_cast<size_t>(outChannels));

  auto sampleAt = [&](size_t frame, int channel) -> double {
    const size_t base = frame * static_cast<size_t>(inChannels);
    if (inChannels == 1) return in[base];
    if (outChannels == 1) {
      double sum = 0;
      for (int c = 0; c < inChannels; ++c) sum += in[base + static_cast<size_t>(c)];
      return sum / inChannels;
    }
    // Output channels beyond the input's repeat its last one.
    return in[base + static_cast<size_t>(std::min(channel, inChannels - 1))];
  };

  for (size_t i = 0; i < outFrames; ++i) {
    const double pos = static_cast<double>(i) * step;
    const size_t i0 = std::min(static_cast<size_t>(pos), inFrames - 1);
    // On the last frame both indices meet, so its value is held.
    const size_t i1 = std::min(i0 + 1, inFrames - 1);
    const double frac = std::clamp(pos - static_cast<double>(i0), 0.0, 1.0);
    for (int c = 0; c < outChannels; ++c) {
      const double v = sampleAt(i0, c) * (1 - frac) + sampleAt(i1, c) * frac;
      out[i * static_cast<size_t>(outChannels) + static_cast<size_t>(c)] =
          static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
  }
  return out;
}

}  // namespace engine
