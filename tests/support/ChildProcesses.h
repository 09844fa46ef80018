#pragma once
// The processes this one started (Linux /proc), for tests and benchmarks
// that check how many helper processes live, in fact and not by the app's
// own count. unreapedChildren counts a child until it has been reaped: one
// killed (a SIGKILL pending) still tears its memory down, and one that ended
// waits for its parent; runningChildren leaves both out: what it counts is
// not on its way out. Neither counts the app's display server (Xvfb, which
// the page programs draw on and which lives as long as the app).
// A ChildSampler counts the unreaped ones on a thread of its own, every
// millisecond (or back to back when a count takes longer), and keeps the
// most it saw; it reads only the processes it has not yet seen to be
// another's, so a sample takes little more than listing /proc.
//
// Thread safety: unreapedChildren reads /proc only; a ChildSampler is used
// by the thread that made it.

#include <atomic>
#include <thread>
#include <unordered_set>

namespace supporttest {

int unreapedChildren();
int runningChildren();

class ChildSampler {
 public:
  static constexpr int kSampleMicroseconds = 1000;

  ChildSampler();
  ~ChildSampler();
  ChildSampler(const ChildSampler&) = delete;
  ChildSampler& operator=(const ChildSampler&) = delete;

  // The most children seen at one sample so far, and the samples taken.
  int most() const { return most_.load(); }
  long samples() const { return samples_.load(); }

 private:
  // The children not reaped now.
  int sample();

  std::unordered_set<int> strangers_;  // the sampling thread's own: listed, not children
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::atomic<long> samples_{0};
  std::thread thread_;
};

}  // namespace supporttest
