#pragma once
// WalkJudge: whether the walk still holds, judged as it goes. It fails on
//  - a sanitizer report in the app's log (its standard error), the leak
//    report at its end included;
//  - a step with no answer (the app hung, or ended);
//  - a run of kMostRefusedInARow refused steps on one screen (the app
//    takes nothing any more);
//  - memory that keeps growing: the least heap in use over a window of
//    kMemoryWindow samples stands kMostHeapGrowth bytes above the least of
//    the first window (the least of a window leaves out what a screen
//    holds only while it shows);
//  - an app that does not end cleanly when the walk quits it.
// Each judgement answers "" while the walk holds, else why it failed.
//
// Thread safety: one owner thread.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/demo/monkey/ScreenSeen.h"

namespace monkey {

class WalkJudge {
 public:
  static constexpr std::size_t kMostRefusedInARow = 30;
  static constexpr std::size_t kMemoryWindow = 5;
  // Far above what the app's screens and caches hold at once with the
  // local world's data (walks of hundreds of steps stay under 25 MB in all).
  static constexpr std::size_t kMostHeapGrowth = std::size_t{32} << 20;
  // What starts a sanitizer's report, in the app or in a process it started
  // (a page process), fatal errors of a sanitizer's own included.
  static constexpr const char* kReportMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                                 "Sanitizer has encountered a fatal error", "runtime error:",
                                                 "WARNING: ThreadSanitizer"};
  // Lines of a report the judgement quotes.
  static constexpr std::size_t kQuotedReportLines = 40;

  std::string afterStep(bool answered, const ScreenSeen& seen);
  // `text`: what the app's log gained since the last look.
  std::string afterLog(const std::string& text);
  std::string afterHeap(std::size_t bytes);
  // `ended`: how the app ended when the walk quit it ("exit status 0").
  std::string atEnd(const std::string& ended) const;

 private:
  std::string refusedRun_;  // the screen of the refused run, "" before one
  std::size_t refused_ = 0;
  std::string logTail_;              // the log's last bytes, where a mark may start
  std::vector<std::size_t> window_;  // the samples of the window being filled
  std::size_t firstLeast_ = 0;       // the least of the first window, 0 before it filled
};

}  // namespace monkey
