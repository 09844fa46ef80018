// Pages built to hurt the layout (tests/peers/webpages/HostilePages.h), each
// prepared, laid out and drawn as the web view does it, in a phone-sized
// view: parsed into the page's markup, laid out at the view's width, its
// links placed and the part in view drawn.
//   BM_HostilePage/<page>: the time of one page; counter rss_growth_MiB
//   (resident memory gained while the page was shown).
//   BM_SlowestHostilePage: every page once an iteration; counters
//   slowest_s and slowest (the index of that page in the table).
//   BM_ShortWords/<bytes>: a page of short words at the page size limit; counter
//   rss_growth_MiB.
// Goal: every page within one second, the growth of one page within
// services::WebPageLimits::kMostPageMemoryBytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageMarkup.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/webpages/HostilePages.h"
#include "tests/support/ProcessMemory.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kPhoneWidth = 320;
constexpr double kPhoneHeight = 480;

// Shows `html` as the web view does and draws it; answers the most
// resident memory gained while it was shown.
std::int64_t showAndDraw(const std::string& html) {
  const std::int64_t before = supporttest::residentBytes();
  supporttest::resetPeakResident();
  const std::string url = "https://127.0.0.1/page.html";
  auto view = std::make_shared<services::WebPageView>();
  view->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  services::WebPageMarkup markup(html, url);
  const std::string prepared = markup.html();
  view->showPage(prepared, url, markup.cut());
  benchmark::DoNotOptimize(uikit::renderToImage(*view, 1));
  return supporttest::peakResidentBytes() - before;
}

double secondsOf(const std::string& html) {
  const auto start = std::chrono::steady_clock::now();
  showAndDraw(html);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HostilePage(benchmark::State& state, const std::string& html) {
  std::int64_t growth = 0;
  for (auto _ : state) growth = std::max(growth, showAndDraw(html));
  state.counters["rss_growth_MiB"] = static_cast<double>(growth) / kMiB;
}

void BM_SlowestHostilePage(benchmark::State& state) {
  const auto pages = peers::slowLayoutPages();
  double slowest = 0;
  std::size_t which = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const double seconds = secondsOf(pages[i].html);
      if (seconds > slowest) {
        slowest = seconds;
        which = i;
      }
    }
  }
  state.counters["slowest_s"] = slowest;
  state.counters["slowest"] = static_cast<double>(which);
  state.SetLabel(pages[which].name);
}

void BM_ShortWords(benchmark::State& state) {
  const std::string html = peers::shortWordsPage(static_cast<std::size_t>(state.range(0)));
  std::int64_t growth = 0;
  for (auto _ : state) growth = std::max(growth, showAndDraw(html));
  state.counters["rss_growth_MiB"] = static_cast<double>(growth) / kMiB;
}

const bool kRegistered = [] {
  for (const peers::HostilePage& page : peers::slowLayoutPages()) {
    benchmark::RegisterBenchmark(("BM_HostilePage/" + page.name).c_str(), BM_HostilePage, page.html)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_SlowestHostilePage", BM_SlowestHostilePage)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_ShortWords", BM_ShortWords)
      ->Arg(services::UIWebViewSettings::kDefaultMaxPageBytes)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
