#pragma once
// The process's resident memory, for tests and benchmarks that bound what
// a piece of work adds to it (Linux /proc).
//
// Thread safety: reads and resets the whole process's figures.

#include <cstdint>
#include <functional>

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

}  // namespace supporttest
