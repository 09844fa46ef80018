#pragma once
// The process's resident memory, for tests and benchmarks that bound what
// a piece of work adds to it (Linux /proc).
//
// Thread safety: reads and resets the whole process's figures.

#include <cstdint>

namespace supporttest {

// Resident bytes now.
std::int64_t residentBytes();
// The most resident bytes since the last resetPeakResident() (or the start).
std::int64_t peakResidentBytes();
// Starts the peak afresh from the resident bytes now.
void resetPeakResident();

}  // namespace supporttest
