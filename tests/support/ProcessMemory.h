#pragma once
// The process's resident memory, for tests and benchmarks that bound what
// a piece of work adds to it (Linux /proc).
//
// Thread safety: reads and resets the whole process's figures.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace supporttest {

// Resident bytes now.
std::int64_t residentBytes();
// The most resident bytes since the last resetPeakResident() (or the start).
std::int64_t peakResidentBytes();
// Starts the peak afresh from the resident bytes now.
void resetPeakResident();

// The real time `work` took and how far it raised the resident peak above
// what was resident before it, for the hang and bloat guards of hostile input.
struct WorkCost {
  double seconds = 0;
  std::int64_t peakGrowthBytes = 0;
};
WorkCost costOf(const std::function<void()>& work);

// What a visit leaves on the heap, in bytes per visit, from the heap in use
// read after each visit of a run. The readings after the first `warmUp`
// (which fill what is kept once) fall into windows of `window` visits; the
// least reading of a window leaves out what a reply or an animation on its
// way holds for a moment, and the least of it and every later window what
// the heap holds for good from then on (a window that met no quiet moment
// reads high, a later one low again). A visit that leaves something raises
// every window above the one before it, while something kept or freed once
// (a list grown, a cache trimmed) moves one window alone: the answer is the
// median rise from one window to the next (the lower of the two middle
// ones), per visit. Needs warmUp + 2 * window readings at least.
std::int64_t heapPerVisit(const std::vector<std::int64_t>& heap, std::size_t warmUp, std::size_t window);

}  // namespace supporttest
