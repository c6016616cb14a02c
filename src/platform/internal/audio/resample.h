#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/internal/engine_only.h"

namespace engine {

// Linear-interpolation resampling of interleaved 16-bit samples: output frame i reads the input at
// position i × step, so a step below 1 stretches the sound (lower and longer). Channels are mapped
// on the way: mono is copied to every output channel, stereo to mono is averaged.
std::vector<int16_t> ResamplePcm(std::span<const int16_t> in, int inChannels, int outChannels, double step);

}  // namespace engine
