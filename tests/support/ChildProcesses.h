#pragma once
// The processes this one started that are still running (Linux /proc), for
// tests and benchmarks that check how many helper processes live, in fact
// and not by the app's own count. A child that ended and waits to be
// reaped, or that was killed (a SIGKILL pending), does not count.
//
// Thread safety: reads /proc only.

namespace supporttest {

int runningChildren();

}  // namespace supporttest
