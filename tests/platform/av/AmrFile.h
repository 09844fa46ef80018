#pragma once
// Writes real AMR-NB voice files for tests: a tone of the given length
// encoded with opencore-amr's encoder at 12.2 kbit/s.

#include <opencore-amrnb/interf_enc.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>

namespace amrtest {

constexpr int kSamplesPerFrame = 160;  // 20 ms at 8000 Hz

inline void writeToneFile(const std::string& path, int frames) {
  void* encoder = Encoder_Interface_init(0);
  std::ofstream out(path, std::ios::binary);
  out << "#!AMR\n";
  std::array<short, kSamplesPerFrame> pcm{};
  std::array<unsigned char, 64> packed{};
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      const double t = (f * kSamplesPerFrame + i) / 8000.0;
      pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * t));
    }
    const int bytes = Encoder_Interface_Encode(encoder, MR122, pcm.data(), packed.data(), 0);
    out.write(reinterpret_cast<const char*>(packed.data()), bytes);
  }
  Encoder_Interface_exit(encoder);
}

}  // namespace amrtest
