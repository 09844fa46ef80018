#pragma once
// Writes a short 16-bit PCM WAV file (a quiet tone), for tests that play
// sounds.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace avtest {

inline void putLE(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// `frames` sample frames at `rate` Hz with `channels` channels.
inline void writeWav(const std::string& path, int rate, int channels, int frames) {
  std::ofstream out(path, std::ios::binary);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
  out.write("RIFF", 4);
  putLE(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLE(out, 16, 4);
  putLE(out, 1, 2);  // PCM
  putLE(out, static_cast<std::uint32_t>(channels), 2);
  putLE(out, static_cast<std::uint32_t>(rate), 4);
  putLE(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  putLE(out, static_cast<std::uint32_t>(channels * 2), 2);
  putLE(out, 16, 2);
  out.write("data", 4);
  putLE(out, dataBytes, 4);
  for (int frame = 0; frame < frames; ++frame) {
    const auto sample = static_cast<std::int16_t>(3000 * std::sin(frame * 0.3));
    for (int channel = 0; channel < channels; ++channel) putLE(out, static_cast<std::uint16_t>(sample), 2);
  }
}

}  // namespace avtest
