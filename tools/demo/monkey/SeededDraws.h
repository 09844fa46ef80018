#pragma once
// The walk's chance: a Mersenne Twister (std::mt19937, whose output the C++
// standard fixes for every library) started from the walk's seed, read
// through distributions of our own, since the standard library's
// distributions differ between libraries. Each step of the walk takes the
// same number of draws (StepDraws), whatever the screen, so a step that
// meets another screen in a replay changes only what that step does, never
// the draws of the steps after it.
//
// Thread safety: one owner thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace monkey {

// `value` (a whole draw) as a whole number in [0, n), n > 0: the draw
// scaled, its top bits deciding, so that each answer takes one draw.
inline std::size_t scaled(std::uint32_t value, std::size_t n) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(value) * n) >> 32);
}

// What each of a step's draws decides.
enum class Draw : std::size_t { Kind, Pick, X1, Y1, X2, Y2, Text, Extra, Count };

class StepDraws {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(Draw::Count);

  explicit StepDraws(const std::array<std::uint32_t, kCount>& values) : values_(values) {}

  std::uint32_t raw(Draw draw) const { return values_[static_cast<std::size_t>(draw)]; }
  // The draw as a whole number in [0, n), n > 0.
  std::size_t below(Draw draw, std::size_t n) const { return scaled(raw(draw), n); }
  // The draw as a number in [0, 1).
  double unit(Draw draw) const { return static_cast<double>(raw(draw)) / 4294967296.0; }
  // The draw as a number in [low, high).
  double between(Draw draw, double low, double high) const { return low + (high - low) * unit(draw); }

 private:
  std::array<std::uint32_t, kCount> values_;
};

class SeededDraws {
 public:
  explicit SeededDraws(std::uint32_t seed) : engine_(seed) {}

  StepDraws nextStep() {
    std::array<std::uint32_t, StepDraws::kCount> values{};
    for (auto& value : values) value = static_cast<std::uint32_t>(engine_());
    return StepDraws(values);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace monkey
