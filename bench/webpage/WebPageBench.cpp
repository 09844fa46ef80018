// Pages built to hurt a web view (tests/peers/webpages/HostilePages.h, with
// the shapes that once held the app's main thread: one link drawn over many
// lines, one element with 50,000 attributes, 500 document.write scripts
// after a 2 MB comment, 8 MB of comments or processing instructions, one
// style rule with a million selectors, one rule of 500,000 declarations),
// each loaded from the local page server into a phone-sized web view whose
// page runs in the page process, as the app runs it. The main queue is
// served one task at a time until the load ends.
//   BM_HostilePage/<page>: counters hold_ms (the longest one task held the
//   main thread) and hold_cpu_ms (the processor time of that task),
//   app_growth_MiB (the app's resident memory gained),
//   page_s (from the request to the load's end) and page_peak_MiB (the page
//   process's most resident memory); the label says how the load ended.
//   BM_WorstHostilePage: every page once; counters hold_ms (with its
//   hold_cpu_ms) and app_growth_MiB, the worst of any page, with the pages
//   named.
//   BM_ManyLinks/<pictures>: 4,000 links under a 4,000-character address
//   (each link's address as long), alone, below 64 small pictures (each
//   one that comes moves every link) or above them; the same counters.
// Goal: no page holds the main thread longer than 100 ms or grows the app
// by more than 50 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <time.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/webpages/HostilePages.h"
#include "tests/peers/webpages/LinkPages.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/support/ProcessMemory.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kPhoneWidth = 320;
constexpr double kPhoneHeight = 480;
// Longer than any page may take: the page process's ceilings end it sooner.
constexpr double kMostLoadSeconds = 120;
// How long the loop rests when the main queue is empty.
constexpr auto kIdleRest = std::chrono::milliseconds(1);

// Every hostile page of the tests' tables, and the page of short words.
std::vector<peers::HostilePage> hostilePages() {
  std::vector<peers::HostilePage> pages = peers::slowLayoutPages();
  for (auto more : {peers::markupPages(), peers::pageProcessPages()}) pages.insert(pages.end(), more.begin(), more.end());
  pages.push_back({"short-words", peers::shortWordsPage(services::UIWebViewSettings::kDefaultMaxPageBytes)});
  return pages;
}

class LoadEnd final : public services::UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(services::UIWebView&) override { outcome = "finished"; }
  void webViewDidFailLoadWithError(services::UIWebView&, const std::string& error) override {
    outcome = "failed: " + error;
  }
  std::string outcome;
};

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct PageCost {
  double longestHoldSeconds = 0;
  // The processor time of that longest task: on a loaded machine the wall
  // time of a task also holds the time others took the processor.
  double longestHoldCpuSeconds = 0;
  std::int64_t appGrowthBytes = 0;
  double pageSeconds = 0;
  std::int64_t pagePeakBytes = 0;
  std::string outcome;
};

// The local page server, started once.
peers::WebPageServer& server() {
  static peers::WebPageServer instance;
  static const bool started = instance.start();
  (void)started;
  return instance;
}

// The local picture server, started once.
peers::PictureServer& pictureServer() {
  static peers::PictureServer instance;
  static const bool started = instance.start();
  (void)started;
  return instance;
}

// Loads the page at `path`, serving the main queue one task at a time.
PageCost load(const std::string& path) {
  PageCost cost;
  const std::int64_t before = supporttest::residentBytes();
  supporttest::resetPeakResident();
  auto end = std::make_shared<LoadEnd>();
  auto webView = std::make_shared<services::UIWebView>();
  webView->setDelegate(end);
  webView->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  const auto started = SteadyClock::now();
  webView->loadRequest("http://127.0.0.1:" + std::to_string(server().port()) + path);
  foundation::RunLoop& loop = foundation::RunLoop::main();
  while (end->outcome.empty() &&
         std::chrono::duration<double>(SteadyClock::now() - started).count() < kMostLoadSeconds) {
    const auto taskStarted = SteadyClock::now();
    const double cpuStarted = threadCpuSeconds();
    const bool idle = loop.runUntilIdle(1);
    const double held = std::chrono::duration<double>(SteadyClock::now() - taskStarted).count();
    if (held > cost.longestHoldSeconds) {
      cost.longestHoldSeconds = held;
      cost.longestHoldCpuSeconds = threadCpuSeconds() - cpuStarted;
    }
    if (idle) std::this_thread::sleep_for(kIdleRest);
  }
  cost.pageSeconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
  cost.pagePeakBytes = webView->pageProcessPeakMemoryBytes();
  cost.appGrowthBytes = supporttest::peakResidentBytes() - before;
  cost.outcome = end->outcome.empty() ? "no end" : end->outcome;
  return cost;
}

void report(benchmark::State& state, const PageCost& cost) {
  state.counters["hold_ms"] = cost.longestHoldSeconds * 1000;
  state.counters["hold_cpu_ms"] = cost.longestHoldCpuSeconds * 1000;
  state.counters["app_growth_MiB"] = static_cast<double>(cost.appGrowthBytes) / kMiB;
  state.counters["page_s"] = cost.pageSeconds;
  state.counters["page_peak_MiB"] = static_cast<double>(cost.pagePeakBytes) / kMiB;
}

void BM_HostilePage(benchmark::State& state, const std::string& name) {
  PageCost cost;
  for (auto _ : state) cost = load("/" + name);
  report(state, cost);
  state.SetLabel(cost.outcome);
}

void BM_ManyLinks(benchmark::State& state, const std::string& path) {
  PageCost cost;
  for (auto _ : state) cost = load(path);
  report(state, cost);
  state.SetLabel(cost.outcome);
}

void BM_WorstHostilePage(benchmark::State& state) {
  PageCost worst;
  std::string longestHold;
  std::string mostGrowth;
  for (auto _ : state) {
    for (const peers::HostilePage& page : hostilePages()) {
      const PageCost cost = load("/" + page.name);
      if (cost.longestHoldSeconds > worst.longestHoldSeconds) {
        worst.longestHoldSeconds = cost.longestHoldSeconds;
        worst.longestHoldCpuSeconds = cost.longestHoldCpuSeconds;
        longestHold = page.name;
      }
      if (cost.appGrowthBytes > worst.appGrowthBytes) {
        worst.appGrowthBytes = cost.appGrowthBytes;
        mostGrowth = page.name;
      }
    }
  }
  state.counters["hold_ms"] = worst.longestHoldSeconds * 1000;
  state.counters["hold_cpu_ms"] = worst.longestHoldCpuSeconds * 1000;
  state.counters["app_growth_MiB"] = static_cast<double>(worst.appGrowthBytes) / kMiB;
  state.SetLabel("longest hold: " + longestHold + ", most growth: " + mostGrowth);
}

const bool kRegistered = [] {
  for (const peers::HostilePage& page : hostilePages()) {
    server().setPage("/" + page.name, {page.html});
    benchmark::RegisterBenchmark(("BM_HostilePage/" + page.name).c_str(), BM_HostilePage, page.name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  constexpr int kLinks = 4000;
  constexpr std::size_t kAddressBytes = 4000;
  constexpr int kPictures = 64;
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(pictureServer().url("red.png") + "?" + std::to_string(i));
  const std::pair<const char*, std::string> linkPages[] = {
      {"none", peers::manyLinksPage(kLinks, {})},
      {"64-above", peers::manyLinksPage(kLinks, pictures)},
      {"64-below", peers::manyLinksPage(kLinks, {}, pictures)},
  };
  for (const auto& [name, html] : linkPages) {
    const std::string path = peers::longPath(kAddressBytes) + "-" + name;
    server().setPage(path, {html});
    benchmark::RegisterBenchmark((std::string("BM_ManyLinks/") + name).c_str(), BM_ManyLinks, path)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_WorstHostilePage", BM_WorstHostilePage)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
