#pragma once
// The one clock of the process. The app reads real time; tests install a
// VirtualClock and move it forward explicitly, so nothing in a test waits on
// the wall clock. Every timer, delayed dispatch, animation and time-out reads
// the shared clock.
//
// Thread safety: all members may be called from any thread.

#include <atomic>
#include <memory>
#include <mutex>

namespace foundation {

class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
  virtual double now() const = 0;

  // True for a clock that only moves when told to (tests).
  virtual bool isVirtual() const = 0;

  // The process-wide clock: a RealClock until setShared installs another.
  static std::shared_ptr<Clock> shared();
  static void setShared(std::shared_ptr<Clock> clock);

  // Shorthand for shared()->now().
  static double current();
};

class RealClock final : public Clock {
 public:
  double now() const override;
  bool isVirtual() const override { return false; }
};

// Starts at a fixed moment and moves only through advance/setNow.
class VirtualClock final : public Clock {
 public:
  // 2026-01-01 00:00:00 UTC: a fixed, ordinary start for tests.
  static constexpr double kDefaultStart = 1767225600.0;

  explicit VirtualClock(double start = kDefaultStart) : now_(start) {}

  double now() const override { return now_.load(); }
  bool isVirtual() const override { return true; }

  void advance(double seconds) { setNow(now() + seconds); }
  void setNow(double seconds) { now_.store(seconds); }

 private:
  std::atomic<double> now_;
};

}  // namespace foundation
