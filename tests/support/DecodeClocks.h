#pragma once
// Clocks a picture decode reads its time on (foundation::PictureLimits::clock),
// for tests that place the moment its time runs out, or hold a decode in
// flight, without waiting on real time. They only measure: no thread waits
// on them, and their wall reading is their monotonic one.
//
// Thread safety: every member may be called from any thread.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Watched.h"
#include "tests/support/Timeouts.h"

namespace supporttest {

class MeasuringClock : public foundation::Clock {
 public:
  double now() const override { return monotonicNow(); }
  bool isVirtual() const override { return true; }
  // Answers ready() at once: nothing waits on a clock that only measures.
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double deadline,
                 const Ready& ready) override;
};

// Reads 0 until its `passesAt`-th reading (counted from 1), and from that
// reading on a moment far past any decode's time; counts its readings. A
// decode's first reading starts its time, so `passesAt` is 2 or more. One
// made with kNever never passes, so a decode on it counts the readings a
// whole decode takes.
class ReadingClock final : public MeasuringClock {
 public:
  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
  static constexpr double kLateSeconds = 1e9;  // seconds

  explicit ReadingClock(std::uint64_t passesAt = kNever) : passesAt_(passesAt) {}
  double monotonicNow() const override;
  std::uint64_t readings() const;

 private:
  const std::uint64_t passesAt_;
  mutable std::mutex mutex_;
  mutable std::uint64_t readings_ = 0;
};

// Holds the first thread that reads it until release() (or, so a failing
// test cannot hang, until kRoundTripLimit has passed); every other reading
// passes at once. It always reads 0, so no decode on it runs out of time.
class HoldingClock final : public MeasuringClock {
 public:
  ~HoldingClock() override { release(); }
  double monotonicNow() const override;
  // Serves the main run loop until a thread is held (true) or `limit` passes.
  bool awaitHeld(Limit limit = kLocalEventLimit) const;
  void release();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  mutable bool taken_ = false;  // the first reading came
  bool open_ = false;
  mutable foundation::Watched<bool> held_{false};
};

}  // namespace supporttest
