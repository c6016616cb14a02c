#pragma once

#include <cstdint>
#include <ostream>

namespace testing_support {

inline void PutLe(std::ostream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The header of a PCM WAV file whose samples (`dataBytes` of them, interleaved) follow it.
inline void PutWavHeader(std::ostream& out, int rate, int channels, int bits, uint32_t dataBytes) {
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * static_cast<uint32_t>(bits / 8);
  out.write("RIFF", 4);
  PutLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<uint32_t>(channels), 2);
  PutLe(out, static_cast<uint32_t>(rate), 4);
  PutLe(out, static_cast<uint32_t>(rate) * blockAlign, 4);
  PutLe(out, blockAlign, 2);
  PutLe(out, static_cast<uint32_t>(bits), 2);
  out.write("data", 4);
  PutLe(out, dataBytes, 4);
}

}  // namespace testing_support
