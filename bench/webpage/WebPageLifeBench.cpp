// What a page process spends over its life, measured in the page process
// itself (its threads' processor time, read from /proc), with the page
// program the app runs:
//   BM_ScrollLongPage: a long honest page (a title, a style sheet, 600
//     paragraphs of text, each with a link) in a 1024x1366 view at scale 2,
//     on screen, scrolled kScrollStep points every kScrollIntervalSeconds
//     for kScrollSeconds, down to its end and back up; counter page_cpu_s
//     (the page process's processor time over that time, its load's not
//     counted) and page_cpu_share (of one core).
//   BM_HeaviestPage: every hostile page of the tests' tables, and the long
//     page, each loaded in a phone-sized view in a page process of its own;
//     counter page_cpu_s (the most processor time one page process spent
//     from its start to its load's end); the label names the page.
// Both bear on the bound over a page process's life
// (WebPageCeilings::lifeBurstSeconds and lifeCoreShare): the heaviest
// honest page must fit in its burst, a page scrolled without pause in its
// share.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/webpage/WebPageBenchLoads.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcessTree.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/webpages/HostilePages.h"
#include "tests/peers/webpages/LinkPages.h"
#include "tests/peers/webpages/WebPageServer.h"

namespace webpagebench {
namespace {

constexpr double kTabletWidth = 1024;
constexpr double kTabletHeight = 1366;
constexpr double kTabletScale = 2;
constexpr int kLongPageParagraphs = 600;
constexpr double kScrollStep = 300;
constexpr double kScrollIntervalSeconds = 0.1;
constexpr double kScrollSeconds = 60;

// Serves the main queue until `done` holds or `seconds` passed.
void serveUntil(const std::function<bool()>& done, double seconds) { MainThread().serveUntil(done, seconds); }

std::string pageAddress(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(server().port()) + path;
}

// The processor time of page process `process` and every process it
// started, as its watch reads it.
double processorSecondsOf(int process) { return services::WebPageProcessTree(process).read(0).processorSeconds; }

// A web view of `width` x `height` loading `path`; answers the page
// process's processor time at the load's end (-1 when it did not finish).
double loadIn(services::UIWebView& webView, const std::string& path) {
  auto end = std::make_shared<LoadEnd>();
  webView.setDelegate(end);
  webView.loadRequest(pageAddress(path));
  serveUntil([&] { return !end->outcome.empty(); }, kMostLoadSeconds);
  if (end->outcome.empty()) return -1;
  return processorSecondsOf(webView.pageProcessId());
}

void BM_ScrollLongPage(benchmark::State& state) {
  uikit::UIScreen::mainScreen().setScale(kTabletScale);
  const auto frame = uikit::CGRectMake(0, 0, kTabletWidth, kTabletHeight);
  const auto window = std::make_shared<uikit::UIWindow>(frame);
  for (auto _ : state) {
    const auto webView = std::make_shared<services::UIWebView>();
    webView->setFrame(frame);
    window->addSubview(webView);
    if (loadIn(*webView, "/long") < 0) state.SkipWithError("the long page did not load");
    const int process = webView->pageProcessId();
    const double before = processorSecondsOf(process);
    const auto scroll = webView->scrollView();
    const double bottom = scroll->contentSize().height - kTabletHeight;
    double step = kScrollStep;
    const auto started = SteadyClock::now();
    for (int tick = 1; tick * kScrollIntervalSeconds <= kScrollSeconds; ++tick) {
      double next = scroll->contentOffset().y + step;
      if (next > bottom || next < 0) {
        step = -step;
        next = scroll->contentOffset().y + step;
      }
      scroll->setContentOffset({0, next});
      serveUntil([] { return false; }, tick * kScrollIntervalSeconds - secondsSince(started));
    }
    const double spent = processorSecondsOf(process) - before;
    state.counters["page_cpu_s"] = spent;
    state.counters["page_cpu_share"] = spent / secondsSince(started);
    if (webView->pageProcessId() != process) state.SkipWithError("the page process was ended");
    webView->removeFromSuperview();
  }
  uikit::UIScreen::mainScreen().setScale(1);
}

void BM_HeaviestPage(benchmark::State& state) {
  std::vector<peers::HostilePage> pages = peers::slowLayoutPages();
  for (auto more : {peers::markupPages(), peers::pageProcessPages()})
    pages.insert(pages.end(), more.begin(), more.end());
  pages.push_back({"long", peers::activityPage(kLongPageParagraphs, "/long")});
  for (auto _ : state) {
    double most = 0;
    std::string heaviest;
    for (const peers::HostilePage& page : pages) {
      server().setPage("/" + page.name, {page.html});
      services::UIWebViewSettings settings;
      settings.pageProcessAhead = false;
      const auto webView = std::make_shared<services::UIWebView>(settings);
      webView->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
      const double spent = loadIn(*webView, "/" + page.name);
      if (spent > most) {
        most = spent;
        heaviest = page.name;
      }
    }
    state.counters["page_cpu_s"] = most;
    state.SetLabel(heaviest);
  }
}

const bool kRegistered = [] {
  server().setPage("/long", {peers::activityPage(kLongPageParagraphs, "/long")});
  benchmark::RegisterBenchmark("BM_ScrollLongPage", BM_ScrollLongPage)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_HeaviestPage", BM_HeaviestPage)->Unit(benchmark::kMillisecond)->Iterations(1);
  return true;
}();

}  // namespace
}  // namespace webpagebench
