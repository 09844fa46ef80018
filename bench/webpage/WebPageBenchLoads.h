#pragma once
// What the web page benchmarks share: the local page server, a view's load
// end, the main thread served as the app serves it, and a page program's
// memory.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcessTree.h"
#include "tests/peers/webpages/WebPageServer.h"

namespace webpagebench {

using SteadyClock = std::chrono::steady_clock;

constexpr double kPhoneWidth = 320;
constexpr double kPhoneHeight = 480;
// Longer than any page may take: the page process's ceilings end it sooner.
constexpr double kMostLoadSeconds = 120;
// How long the loop rests when the main queue is empty.
constexpr auto kIdleRest = std::chrono::milliseconds(1);

// How a view's latest load ended: empty from its start until it did. A
// load that replaces another starts after the other's end (as cancelled),
// so that end is never taken for the new load's.
class LoadEnd final : public services::UIWebViewDelegate {
 public:
  void webViewDidStartLoad(services::UIWebView&) override { outcome.clear(); }
  void webViewDidFinishLoad(services::UIWebView&) override { outcome = "finished"; }
  void webViewDidFailLoadWithError(services::UIWebView&, const std::string& error) override {
    outcome = "failed: " + error;
  }
  std::string outcome;
};

inline double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The main thread as the app serves it: one main-queue task at a time,
// noting the longest.
class MainThread {
 public:
  // Serves the main queue until `done` holds or `seconds` passed; answers
  // whether `done` held.
  bool serveUntil(const std::function<bool()>& done, double seconds) {
    const auto started = SteadyClock::now();
    foundation::RunLoop& loop = foundation::RunLoop::main();
    while (!done()) {
      if (secondsSince(started) >= seconds) return false;
      const auto taskStarted = SteadyClock::now();
      const double cpuStarted = threadCpuSeconds();
      const bool idle = loop.runUntilIdle(1);
      note(secondsSince(taskStarted), threadCpuSeconds() - cpuStarted);
      if (idle) std::this_thread::sleep_for(kIdleRest);
    }
    return true;
  }
  // Runs `work` on the main thread as one task.
  void run(const std::function<void()>& work) {
    const auto started = SteadyClock::now();
    const double cpuStarted = threadCpuSeconds();
    work();
    note(secondsSince(started), threadCpuSeconds() - cpuStarted);
  }
  double longestSeconds() const { return longestSeconds_; }
  // The processor time of that longest task: on a loaded machine the wall
  // time of a task also holds the time others took the processor.
  double longestCpuSeconds() const { return longestCpuSeconds_; }

 private:
  void note(double seconds, double cpuSeconds) {
    if (seconds <= longestSeconds_) return;
    longestSeconds_ = seconds;
    longestCpuSeconds_ = cpuSeconds;
  }
  double longestSeconds_ = 0;
  double longestCpuSeconds_ = 0;
};

// What page program `process` and every process it started (WebKit's
// network and web processes, their sandboxes') hold: their proportional
// share of memory (Pss) summed, and how many they are; none for no process.
struct PageProgramMemory {
  std::int64_t bytes = 0;
  int processes = 0;
};
inline PageProgramMemory pageProgramMemory(int process) {
  if (process <= 0) return {};
  services::WebPageProcessTree tree(process);
  const int processes = tree.read(0).processes;
  return {std::max<std::int64_t>(0, tree.proportionalMemoryBytes()), processes};
}

// The local page server, started once.
inline peers::WebPageServer& server() {
  static peers::WebPageServer instance;
  static const bool started = instance.start();
  (void)started;
  return instance;
}

}  // namespace webpagebench
