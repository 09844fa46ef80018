/*
 * Reads the process's memory figures from /proc and derives two measures from them or from given
 * readings. costOf brackets a piece of work with a peak reset and a peak reading, while
 * heapPerVisit is plain arithmetic on the readings passed in.
 */
#include "tests/support/ProcessMemory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace supporttest {

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0;
  std::int64_t resident = 0;
  // Both figures are in pages, the resident one second; if the file can't be read, the result is
  // 0.
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

std::int64_t peakResidentBytes() {
  constexpr std::int64_t kKiB = 1024;
  std::ifstream status("/proc/self/status");
  for (std::string field; status >> field;) {
    if (field == "VmHWM:") {
      std::int64_t kib = 0;
      status >> kib;
      return kib * kKiB;
    }
  }
  return 0;
}

void resetPeakResident() {
  // "5" resets the peak resident size (proc(5), clear_refs).
  std::ofstream("/proc/self/clear_refs") << "5";
}

WorkCost costOf(const std::function<void()>& work) {
  // Taken before the work, so the growth also counts memory that the work frees again before it
  // returns.
  const std::int64_t residentBefore = residentBytes();
  resetPeakResident();
  const auto started = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return {took.count(), peakResidentBytes() - residentBefore};
}

std::int64_t heapPerVisit(const std::vector<std::int64_t>& heap, std::size_t warmUp, std::size_t window) {
  std::vector<std::int64_t> held;
  // Only whole windows count: 25 readings with warmUp 5 and window 8 give windows from 5 and 13,
  // and the last 4 readings are left out.
  for (std::size_t from = warmUp; from + window <= heap.size(); from += window) {
    const auto start = heap.begin() + static_cast<std::ptrdiff_t>(from);
    held.push_back(*std::min_element(start, start + static_cast<std::ptrdiff_t>(window)));
  }
  // What the heap holds for good from a window on: the least of it and of
  // every window after it.
  for (std::size_t at = held.size() - 1; at > 0; --at) held[at - 1] = std::min(held[at - 1], held[at]);
  // After the backward pass held never falls, for example 5, 9, 6 becomes 5, 6, 6, so no rise is
  // negative.
  std::vector<std::int64_t> rises;
  for (std::size_t at = 1; at < held.size(); ++at) rises.push_back(held[at] - held[at - 1]);
  std::sort(rises.begin(), rises.end());
  // Sorted rises of 0, 80, 80 and 4000 pick index 1, and 80 over a window of 8 gives 10 bytes per
  // visit.
  return rises[(rises.size() - 1) / 2] / static_cast<std::int64_t>(window);
}

}  // namespace supporttest
