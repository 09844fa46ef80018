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
//   BM_DeepPages: the hostile deep pages (kDeepPages) each once; counters
//   slowest_page_s (the slowest page_s, the page named in the label, with
//   the pages past kDeepPageGoalSeconds), slowest_peak_MiB (the most a
//   page process held), and nested_vs_flat: the page_s of kDeepElements
//   elements each nested in the one before (all but kMostNesting of them
//   past the nesting limit) over that of the same elements side by side.
// Shapes of use that cost the app through many pages, pictures or views,
// each bounded in time (kMostShapeSeconds; the label says when a shape did
// not end within it), then an ordinary page (about 100 KB of text and links)
// loaded in the view on screen:
//   BM_Shape/ordinary-only: no shape, the ordinary page alone in a new view;
//   BM_Shape/pictures-100x8MB: one page of 100 pictures of 8 MB each;
//   BM_Shape/pictures-trickling: one page of three pictures whose server
//     sends one byte a second;
//   BM_Shape/links-4000-long: 4,000 relative links under a 4,000-character
//     address;
//   BM_Shape/load-stop-500: 500 loads of the ordinary page, each stopped
//     20 ms after it started;
//   BM_Shape/views-50: 50 web views of the ordinary page, each put in the
//     window over the one before (as a navigation stack covers a screen),
//     then 20 of them destroyed;
//   BM_Shape/views-50-on-screen: 50 web views in one window loading the
//     ordinary page at once (none leaves it): as many as the budget of page
//     processes allows are shown, the others load on (waiting for a
//     process), none shows the notice; then all but the last leave.
//   BM_Shape/views-7-at-once: seven web views in one window loading the
//     ordinary page at once: six shown, the seventh loading; then one
//     leaves the window, and the seventh is shown (waiter_shown_s).
//   BM_Shape/views-6-crossing-sites: six web views on screen at once, each
//     showing the ordinary page of one site and loading it from the other,
//     all together, four times over (every view then holds the page shown
//     and the load: twelve processes asked of a budget of six).
//   Counters: hold_ms and hold_cpu_ms (the longest main-thread task of the
//   shape and the next page), app_growth_MiB, shape_s (the shape's own
//   time), next_page_s (from the ordinary page's request to its load's end),
//   processes (the most page processes alive at once, the app's children);
//   views-50 also destroy_ms and destroy_cpu_ms (the main thread's time to
//   destroy the 20 views); views-7-at-once also waiter_shown_s.
// The next page, each load in a page process of its own, each from the
// request to the page drawn (its load's end: the page comes laid out and
// drawn), against the first page of the same round:
//   BM_NextPage/<ahead|ahead-same-view|started-per-load>: kNextPageRounds
//   rounds, each a view in the window loading the ordinary page (the first
//   page), then another view over it loading it (the next page; in the
//   same view for ahead-same-view), with the page process ready ahead or
//   started by each load; counters first_page_s and
//   next_page_s (medians), next_page_min_s and next_page_max_s, and
//   next_vs_first (the medians' ratio).
//   BM_NextPage/spare-ready-same-view: as ahead-same-view, each load
//   waiting first for the page process ahead to have warmed up (as when a
//   person reads a page a while before the next): first_page_s is a first
//   page in a new view whose process was ready, next_page_s the next page
//   in the same view.
//   BM_LoadStorm: the rounds of BM_NextPage/ahead, then kStormLoads loads
//   of the ordinary page in the last next page's view, each awaited;
//   counters first_page_s, next_page_s (medians), storm_median_s,
//   storm_max_s, storm_vs_next
//   and storm_vs_first (the medians' ratios), and processes (the most page
//   processes alive at once, the app's children); the label says how many
//   storm loads finished, and how the first that did not ended.
// A page built by its script, from the request to the page drawn:
//   BM_ScriptBuiltPage: a page whose list of kScriptListItems links its
//   script builds, half one by one (createElement, each item's link written
//   by innerHTML, appendChild) and half in a timer, loaded in a new view
//   whose process was ready ahead; counters page_s (median),
//   built_height_pt (the page's height as drawn) and markup_height_pt
//   (that of the same list written in the markup, loaded before it); the
//   label says whether the list was built (the page as tall as the
//   markup's) or how the load ended.
// The memory of the views on screen:
//   BM_PageMemory/views-<count>: that many views in one window, each
//   showing the ordinary page (the page process ahead warmed up too where
//   the budget leaves room for it), measured once every load ended: the
//   proportional share of memory (Pss, /proc/<pid>/smaps_rollup) of each
//   view's page program and every process it started (WebKit's network and
//   web processes, their sandboxes'), summed; counters views_pss_MiB,
//   per_view_pss_MiB and views_processes, and spare_pss_MiB and
//   spare_processes for the page process ahead, apart (it serves no view
//   yet).
// Run in a Release tree configured with -DTL_BUILD_BENCH=ON:
// cmake --build build/release --target bench_webpage.
// Goal: every deep page loads within kDeepPageGoalSeconds, half its
// ceiling, and elements past the nesting limit cost at most twice as
// much as the same elements side by side.
// Goal: no page or shape holds the main thread longer than 100 ms or grows
// the app by more than 50 MB (50 views, over each other or all on screen:
// 100 MB in all, at most 8 page processes alive; six views crossing sites:
// at most 6; 100 pictures of 8 MB: at most 40 MB), the next page shows
// within 2 s, as does a view that waited for a process once another view
// leaves the window, and the storm's median load takes at most 1.25 times
// the next page's, with at most 6 page processes alive.
// Goal: with the page process ready ahead, the next page in the same view
// shows within 0.1 s, and a first page within 0.5 s on a quiet machine.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/webpage/WebPageBenchLoads.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageSpareProcess.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/webpages/HostilePages.h"
#include "tests/peers/webpages/LinkPages.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/ProcessMemory.h"

namespace webpagebench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The most one shape runs before the ordinary page is asked, and the most
// the ordinary page may take after it.
constexpr double kMostShapeSeconds = 60;
constexpr double kMostNextPageSeconds = 60;

// The shapes' sizes.
constexpr int kBigPictures = 100;
// A picture of noise this many pixels a side is a PNG of about 8 MB, just
// within the page's limit of 8 MiB (at 1448 it passed it, and every fetch
// ended at its announced size).
constexpr int kBigPictureSide = 1440;
constexpr int kTricklingPictures = 3;
constexpr int kTrickleIntervalMs = 1000;
constexpr int kLongLinks = 4000;
constexpr std::size_t kLongAddressBytes = 4000;
constexpr int kLoadStopCycles = 500;
constexpr double kLoadStopSeconds = 0.02;
constexpr int kViews = 50;
constexpr int kViewsDestroyed = 20;
constexpr int kCrossingViews = 6;
constexpr int kCrossings = 4;
constexpr int kNextPageRounds = 9;
// The longest a load that waits for the page process ahead waits for it to
// start and warm up.
constexpr double kMostSpareSeconds = 30;
// The items of the list the script-built page builds: half one by one,
// half in a timer.
constexpr int kScriptListItems = 200;
// The views on screen whose pages' memory is measured.
constexpr int kMemoryViews[] = {1, 6};
constexpr int kStormLoads = 1000;
// The hostile pages that nest deep, and how long each may take.
constexpr const char* kDeepPages[] = {
    "deep",       "nested-list-items", "deep-then-stray-ends", "deep-written",
    "nests-1000", "nests-20000",       "descendant-steps",     "overrides-over-breaks"};
constexpr double kDeepPageGoalSeconds = 1.0;
// Elements of the nested and the side-by-side page.
constexpr int kDeepElements = 20000;
// The ordinary page: paragraphs of text, each with a link.
constexpr int kOrdinaryParagraphs = 250;
// The page of short words: 8 MB, far past any activity page.
constexpr std::size_t kShortWordsPageBytes = 8 * 1024 * 1024;

// Every hostile page of the tests' tables, and the page of short words.
std::vector<peers::HostilePage> hostilePages() {
  std::vector<peers::HostilePage> pages = peers::slowLayoutPages();
  for (auto more : {peers::markupPages(), peers::pageProcessPages()})
    pages.insert(pages.end(), more.begin(), more.end());
  pages.push_back({"short-words", peers::shortWordsPage(kShortWordsPageBytes)});
  return pages;
}

// A PNG of `side` x `side` pixels of noise: it compresses to hardly less
// than its pixels.
std::string noisePng(int side) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  std::uint32_t state = 2463534242u;
  for (std::uint8_t& byte : rgba) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
  const foundation::Data png = uikit::UIImagePNGRepresentation(uikit::UIImage(side, side, std::move(rgba)));
  return std::string(png.begin(), png.end());
}

// The local picture server, started once.
peers::PictureServer& pictures() {
  static peers::PictureServer instance;
  static const bool started = instance.start();
  (void)started;
  return instance;
}

std::string pageAddress(const std::string& path, const std::string& host = "127.0.0.1") {
  return "http://" + host + ":" + std::to_string(server().port()) + path;
}

// The links' folder holds the long address, so every relative link is as long.
const std::string& longLinksPath() {
  static const std::string path = "/" + std::string(kLongAddressBytes, 'a') + "/links";
  return path;
}

std::shared_ptr<services::UIWebView> phoneView(const std::shared_ptr<LoadEnd>& end) {
  auto webView = std::make_shared<services::UIWebView>();
  webView->setDelegate(end);
  webView->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  return webView;
}

// Loads `path` in `webView` and serves the main queue until the load ends,
// or `seconds` passed; answers the seconds it took.
double loadIn(MainThread& main, services::UIWebView& webView, LoadEnd& end, const std::string& path, double seconds) {
  end.outcome.clear();
  const auto started = SteadyClock::now();
  webView.loadRequest(pageAddress(path));
  main.serveUntil([&] { return !end.outcome.empty(); }, seconds);
  return secondsSince(started);
}

struct PageCost {
  double longestHoldSeconds = 0;
  double longestHoldCpuSeconds = 0;
  std::int64_t appGrowthBytes = 0;
  double pageSeconds = 0;
  std::int64_t pagePeakBytes = 0;
  std::string outcome;
};

// Loads the page at `path`, serving the main queue one task at a time.
PageCost load(const std::string& path) {
  PageCost cost;
  const std::int64_t before = supporttest::residentBytes();
  supporttest::resetPeakResident();
  auto end = std::make_shared<LoadEnd>();
  const auto webView = phoneView(end);
  MainThread main;
  cost.pageSeconds = loadIn(main, *webView, *end, path, kMostLoadSeconds);
  cost.longestHoldSeconds = main.longestSeconds();
  cost.longestHoldCpuSeconds = main.longestCpuSeconds();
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

void BM_DeepPages(benchmark::State& state) {
  PageCost slowest;
  std::string slowestName;
  std::string pastGoal;
  double nestedVsFlat = 0;
  std::int64_t mostPeak = 0;
  for (auto _ : state) {
    for (const char* name : kDeepPages) {
      const PageCost cost = load(std::string("/") + name);
      if (cost.pageSeconds > kDeepPageGoalSeconds) pastGoal += std::string(" ") + name;
      if (cost.pageSeconds > slowest.pageSeconds) {
        slowest = cost;
        slowestName = name;
      }
      mostPeak = std::max(mostPeak, cost.pagePeakBytes);
    }
    nestedVsFlat = load("/nested-elements").pageSeconds / load("/flat-elements").pageSeconds;
  }
  state.counters["slowest_page_s"] = slowest.pageSeconds;
  state.counters["slowest_peak_MiB"] = static_cast<double>(mostPeak) / kMiB;
  state.counters["nested_vs_flat"] = nestedVsFlat;
  state.SetLabel("slowest: " + slowestName + (pastGoal.empty() ? "" : ", past the goal:" + pastGoal));
}

// One run of a shape: the main thread it serves, the phone's window and the
// views the shape put there (the last on top: the ordinary page loads in it
// after the shape), what it found.
struct ShapeRun {
  MainThread main;
  std::shared_ptr<LoadEnd> end = std::make_shared<LoadEnd>();
  std::shared_ptr<uikit::UIWindow> window =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  std::vector<std::shared_ptr<services::UIWebView>> views;
  std::vector<std::shared_ptr<LoadEnd>> ends;  // of views other than the last
  std::shared_ptr<services::UIWebView> webView;
  std::string label;
  int mostProcesses = 0;
  double destroySeconds = 0;
  double destroyCpuSeconds = 0;
  double waiterShownSeconds = 0;

  // The page processes alive now, the app's children, not its own count.
  void countProcesses() { mostProcesses = std::max(mostProcesses, supporttest::unreapedChildren()); }
  // A new web view in the window, over the one there before, which leaves it.
  void showNewView() {
    if (webView) webView->removeFromSuperview();
    addView();
  }
  // A new web view in the window, over the others, which stay in it.
  void addView() {
    webView = phoneView(end);
    views.push_back(webView);
    window->addSubview(webView);
  }
  // Loads `path` in the shape's view until its load ends, within the shape's time.
  void loadPage(const std::string& path) {
    loadIn(main, *webView, *end, path, kMostShapeSeconds);
    label = end->outcome.empty() ? "no end within " + std::to_string(static_cast<int>(kMostShapeSeconds)) + " s"
                                 : end->outcome;
  }
};

using Shape = std::function<void(ShapeRun&)>;

void pageOfPictures(const std::string& path, const std::string& picture, int count) {
  std::string html = "<html><body>";
  for (int i = 0; i < count; ++i) html += "<img src='" + pictures().url(picture) + "?" + std::to_string(i) + "'>";
  server().setPage(path, {html + "</body></html>"});
}

// Loads the page of pictures at `path`; the label says how many the app fetched.
void picturesPage(ShapeRun& run, const std::string& path, const std::string& picture) {
  const int before = pictures().requestCount(picture);
  run.showNewView();
  run.loadPage(path);
  run.countProcesses();
  run.label += ", " + std::to_string(pictures().requestCount(picture) - before) + " pictures asked";
}

void bigPictures(ShapeRun& run) { picturesPage(run, "/pictures-big", "big.png"); }

void tricklingPictures(ShapeRun& run) { picturesPage(run, "/pictures-trickling", "slow.png"); }

// No shape: the ordinary page alone, in a new view, the measure the
// shapes' holds and growth compare with.
void ordinaryOnly(ShapeRun& run) { run.showNewView(); }

void longLinks(ShapeRun& run) {
  run.showNewView();
  run.loadPage(longLinksPath());
  run.countProcesses();
}

void loadStopCycles(ShapeRun& run) {
  run.showNewView();
  for (int i = 0; i < kLoadStopCycles; ++i) {
    run.webView->loadRequest(pageAddress("/ordinary"));
    const auto started = SteadyClock::now();
    run.main.serveUntil([&] { return secondsSince(started) >= kLoadStopSeconds; }, kLoadStopSeconds);
    run.webView->stopLoading();
  }
  run.countProcesses();
  run.label = std::to_string(kLoadStopCycles) + " loads stopped";
}

// Loads the ordinary page in kViews new views, each put in the window by
// `place`, within the shape's time; answers how many loads finished.
int ordinaryInNewViews(ShapeRun& run, void (ShapeRun::*place)()) {
  int finished = 0;
  const auto started = SteadyClock::now();
  for (int i = 0; i < kViews && secondsSince(started) < kMostShapeSeconds; ++i) {
    (run.*place)();
    loadIn(run.main, *run.webView, *run.end, "/ordinary", kMostShapeSeconds - secondsSince(started));
    finished += run.end->outcome == "finished" ? 1 : 0;
    run.countProcesses();
  }
  return finished;
}

void manyViews(ShapeRun& run) {
  const int finished = ordinaryInNewViews(run, &ShapeRun::showNewView);
  // The oldest screens go, as a navigation stack popped to its root.
  const auto destroyStarted = SteadyClock::now();
  const double destroyCpuStarted = threadCpuSeconds();
  const std::ptrdiff_t destroyed = std::min<std::ptrdiff_t>(kViewsDestroyed, std::ssize(run.views) - 1);
  run.main.run([&] { run.views.erase(run.views.begin(), run.views.begin() + destroyed); });
  run.destroySeconds = secondsSince(destroyStarted);
  run.destroyCpuSeconds = threadCpuSeconds() - destroyCpuStarted;
  run.countProcesses();
  run.label = std::to_string(finished) + " of " + std::to_string(kViews) + " views loaded";
}

// Puts `count` new views in the window, all loading the ordinary page at
// once, and serves the main queue until as many as the budget allows are
// shown; the label says how many are shown, loading, and show the notice.
void ordinaryAtOnce(ShapeRun& run, int count) {
  std::vector<std::shared_ptr<services::UIWebView>> views;
  for (int i = 0; i < count; ++i) {
    // Each hears its own loads: the next page's end is the last view's.
    if (i + 1 < count) run.ends.push_back(std::make_shared<LoadEnd>());
    run.webView = phoneView(i + 1 < count ? run.ends.back() : run.end);
    run.views.push_back(run.webView);
    run.window->addSubview(run.webView);
    views.push_back(run.webView);
    run.webView->loadRequest(pageAddress("/ordinary"));
  }
  const auto in = [&](auto test) {
    return std::count_if(views.begin(), views.end(), [&](const auto& view) { return test(view->pageState()); });
  };
  const auto shown = [](services::WebPageState state) { return state == services::WebPageState::Shown; };
  const long expected = std::min(count, services::WebPageProcessBudget::kMostLiveProcesses);
  run.main.serveUntil(
      [&] {
        run.countProcesses();
        return in(shown) >= expected;
      },
      kMostShapeSeconds);
  const long notices = in([](services::WebPageState state) {
    return state == services::WebPageState::CannotShow || state == services::WebPageState::CannotShowWhileLoading;
  });
  const long loading = std::count_if(views.begin(), views.end(), [](const auto& view) { return view->isLoading(); });
  run.label = std::to_string(in(shown)) + " of " + std::to_string(count) + " shown, " + std::to_string(loading) +
              " loading, " + std::to_string(notices) + " notices";
}

void viewsOnScreen(ShapeRun& run) {
  ordinaryAtOnce(run, kViews);
  // The next page loads in the last view, once the others leave.
  for (const auto& view : run.views) {
    if (view != run.webView) view->removeFromSuperview();
  }
}

// Seven views loading at once in one window; then the first leaves it, and
// the seventh, which waited for a process, is shown.
void sevenAtOnce(ShapeRun& run) {
  ordinaryAtOnce(run, services::WebPageProcessBudget::kMostLiveProcesses + 1);
  const auto& waiter = run.views.back();
  const auto started = SteadyClock::now();
  run.views.front()->removeFromSuperview();
  run.main.serveUntil([&] { return waiter->pageState() == services::WebPageState::Shown; }, kMostShapeSeconds);
  run.waiterShownSeconds = secondsSince(started);
}

// Six views on screen, all loading the other site's page together, the
// processes alive counted between every two tasks of the main thread; the
// last view loads the next page.
void viewsCrossingSites(ShapeRun& run) {
  std::vector<std::shared_ptr<LoadEnd>> ends;
  for (int i = 0; i < kCrossingViews; ++i) {
    ends.push_back(i + 1 == kCrossingViews ? run.end : std::make_shared<LoadEnd>());
    run.webView = phoneView(ends.back());
    run.views.push_back(run.webView);
    run.window->addSubview(run.webView);
  }
  int finished = 0;
  for (int crossing = 0; crossing < kCrossings; ++crossing) {
    const std::string host = crossing % 2 == 0 ? "127.0.0.1" : "localhost";
    for (std::size_t i = 0; i < ends.size(); ++i) {
      ends[i]->outcome.clear();
      run.views[i]->loadRequest(pageAddress("/ordinary", host));
    }
    run.main.serveUntil(
        [&] {
          run.countProcesses();
          return std::all_of(ends.begin(), ends.end(), [](const auto& end) { return !end->outcome.empty(); });
        },
        kMostShapeSeconds);
    for (const auto& end : ends) finished += end->outcome == "finished" ? 1 : 0;
  }
  run.label = std::to_string(finished) + " of " + std::to_string(kCrossingViews * kCrossings) + " loads finished";
}

void BM_Shape(benchmark::State& state, const Shape& shape) {
  ShapeRun run;
  double shapeSeconds = 0;
  double nextPageSeconds = 0;
  std::int64_t growth = 0;
  for (auto _ : state) {
    const std::int64_t before = supporttest::residentBytes();
    supporttest::resetPeakResident();
    const auto started = SteadyClock::now();
    shape(run);
    shapeSeconds = secondsSince(started);
    nextPageSeconds = loadIn(run.main, *run.webView, *run.end, "/ordinary", kMostNextPageSeconds);
    if (run.end->outcome != "finished")
      run.label += "; next page: " + (run.end->outcome.empty() ? "no end" : run.end->outcome);
    growth = supporttest::peakResidentBytes() - before;
    run.countProcesses();
  }
  state.counters["hold_ms"] = run.main.longestSeconds() * 1000;
  state.counters["hold_cpu_ms"] = run.main.longestCpuSeconds() * 1000;
  state.counters["app_growth_MiB"] = static_cast<double>(growth) / kMiB;
  state.counters["shape_s"] = shapeSeconds;
  state.counters["next_page_s"] = nextPageSeconds;
  state.counters["processes"] = run.mostProcesses;
  if (run.destroySeconds > 0) {
    state.counters["destroy_ms"] = run.destroySeconds * 1000;
    state.counters["destroy_cpu_ms"] = run.destroyCpuSeconds * 1000;
  }
  if (run.waiterShownSeconds > 0) state.counters["waiter_shown_s"] = run.waiterShownSeconds;
  state.SetLabel(run.label);
}

// The median of `seconds` (not empty).
double median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// Serves the main queue until the page process ahead has warmed up (a
// load takes it), within kMostSpareSeconds.
void awaitSpare(MainThread& main) {
  main.serveUntil([] { return services::WebPageSpareProcess::shared().ready(); }, kMostSpareSeconds);
}

// Where the next page loads: with the page process ready ahead or started
// by each load, in the first page's view or in another over it; with
// `spareReady`, each load waits for the page process ahead to have warmed
// up (as when a person reads a page a while before the next), and the
// first page is a first page with its process ready.
struct NextPageWay {
  bool ahead = true;
  bool sameView = false;
  bool spareReady = false;
};

// The first page and the next page after it, in a window of their own.
struct NextPageRound {
  explicit NextPageRound(const NextPageWay& way) : way(way) {}

  std::shared_ptr<services::UIWebView> newView() {
    services::UIWebViewSettings settings;
    settings.pageProcessAhead = way.ahead;
    auto webView = std::make_shared<services::UIWebView>(settings);
    webView->setDelegate(end);
    webView->setFrame(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
    window->addSubview(webView);
    views.push_back(webView);
    return webView;
  }
  // Loads `path` in a new view over the ones before; answers the seconds
  // it took.
  double loadInNewView(MainThread& main, const std::string& path = "/ordinary") {
    const auto webView = newView();
    return loadInLast(main, path);
  }
  // Loads the ordinary page again in the last view; answers the seconds it took.
  double loadAgain(MainThread& main) { return loadInLast(main, "/ordinary"); }
  // The height of the last view's page.
  double pageHeight() const { return views.back()->scrollView()->contentSize().height; }

  const NextPageWay way;
  std::shared_ptr<LoadEnd> end = std::make_shared<LoadEnd>();
  std::shared_ptr<uikit::UIWindow> window =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  std::vector<std::shared_ptr<services::UIWebView>> views;

 private:
  double loadInLast(MainThread& main, const std::string& path) {
    if (way.spareReady) awaitSpare(main);
    return loadIn(main, *views.back(), *end, path, kMostLoadSeconds);
  }
};

// First and next pages of kNextPageRounds rounds, into `first` and `next`;
// answers the last round, whose views stay, and how its next page ended
// (empty when every page finished).
std::unique_ptr<NextPageRound> nextPageRounds(MainThread& main, const NextPageWay& way, std::vector<double>& first,
                                              std::vector<double>& next, std::string& outcome) {
  std::unique_ptr<NextPageRound> views;
  for (int round = 0; round < kNextPageRounds; ++round) {
    views = std::make_unique<NextPageRound>(way);
    first.push_back(views->loadInNewView(main));
    next.push_back(way.sameView ? views->loadAgain(main) : views->loadInNewView(main));
    if (views->end->outcome != "finished") outcome = views->end->outcome.empty() ? "no end" : views->end->outcome;
  }
  return views;
}

void BM_NextPage(benchmark::State& state, NextPageWay way) {
  std::vector<double> first;
  std::vector<double> next;
  std::string outcome;
  for (auto _ : state) {
    MainThread main;
    nextPageRounds(main, way, first, next, outcome);
  }
  state.counters["first_page_s"] = median(first);
  state.counters["next_page_s"] = median(next);
  state.counters["next_page_min_s"] = *std::min_element(next.begin(), next.end());
  state.counters["next_page_max_s"] = *std::max_element(next.begin(), next.end());
  state.counters["next_vs_first"] = median(next) / median(first);
  state.SetLabel(outcome.empty() ? "every page finished" : "a page: " + outcome);
}

void BM_LoadStorm(benchmark::State& state) {
  std::vector<double> first;
  std::vector<double> next;
  std::vector<double> storm;
  std::string outcome;
  int finished = 0;
  std::string otherEnd;  // the first storm load's that did not finish
  int mostProcesses = 0;
  for (auto _ : state) {
    MainThread main;
    const std::unique_ptr<NextPageRound> views = nextPageRounds(main, {}, first, next, outcome);
    for (int i = 0; i < kStormLoads; ++i) {
      storm.push_back(loadIn(main, *views->views.back(), *views->end, "/ordinary", kMostLoadSeconds));
      const std::string& end = views->end->outcome;
      finished += end == "finished" ? 1 : 0;
      if (end != "finished" && otherEnd.empty()) otherEnd = end.empty() ? "no end" : end;
      mostProcesses = std::max(mostProcesses, supporttest::unreapedChildren());
    }
  }
  state.counters["first_page_s"] = median(first);
  state.counters["next_page_s"] = median(next);
  state.counters["storm_median_s"] = median(storm);
  state.counters["storm_max_s"] = *std::max_element(storm.begin(), storm.end());
  state.counters["storm_vs_next"] = median(storm) / median(next);
  state.counters["storm_vs_first"] = median(storm) / median(first);
  state.counters["processes"] = mostProcesses;
  state.SetLabel(std::to_string(finished) + " of " + std::to_string(kStormLoads) + " loads finished" +
                 (otherEnd.empty() ? "" : ", the first other: " + otherEnd));
}

// A page whose list its script builds: half the items one by one
// (createElement, each item's link written by innerHTML, appendChild), the
// other half in a timer; and the same list written in the markup.
std::string scriptBuiltListPage() {
  const std::string half = std::to_string(kScriptListItems / 2);
  return "<html><body><ul id='list'></ul><script>"
         "function add(from, to) { var list = document.getElementById('list');"
         " for (var i = from; i < to; ++i) { var item = document.createElement('li');"
         " item.innerHTML = \"<a href='/item\" + i + \"'>item \" + i + \"</a>\"; list.appendChild(item); } }"
         "add(0, " +
         half + "); setTimeout(function () { add(" + half + ", " + std::to_string(kScriptListItems) +
         "); }, 0);</script></body></html>";
}
std::string markupListPage() {
  std::string html = "<html><body><ul id='list'>";
  for (int i = 0; i < kScriptListItems; ++i)
    html += "<li><a href='/item" + std::to_string(i) + "'>item " + std::to_string(i) + "</a></li>";
  return html + "</ul></body></html>";
}

void BM_ScriptBuiltPage(benchmark::State& state) {
  std::vector<double> seconds;
  double builtHeight = 0;
  double markupHeight = 0;
  std::string outcome;
  for (auto _ : state) {
    MainThread main;
    NextPageRound round({.ahead = true, .sameView = false, .spareReady = true});
    round.loadInNewView(main, "/list-markup");
    markupHeight = round.pageHeight();
    seconds.push_back(round.loadInNewView(main, "/list-script-built"));
    builtHeight = round.pageHeight();
    outcome = round.end->outcome.empty() ? "no end" : round.end->outcome;
  }
  state.counters["page_s"] = median(seconds);
  state.counters["built_height_pt"] = builtHeight;
  state.counters["markup_height_pt"] = markupHeight;
  if (outcome != "finished") {
    state.SetLabel("the page: " + outcome);
  } else {
    state.SetLabel(builtHeight >= markupHeight ? "the list built"
                                               : "the list not built: the page is shorter than the markup's");
  }
}

void BM_PageMemory(benchmark::State& state, int count) {
  PageProgramMemory views;
  PageProgramMemory spare;
  std::string label;
  for (auto _ : state) {
    ShapeRun run;
    ordinaryAtOnce(run, count);
    run.main.serveUntil(
        [&] {
          return !run.end->outcome.empty() &&
                 std::all_of(run.ends.begin(), run.ends.end(), [](const auto& end) { return !end->outcome.empty(); });
        },
        kMostShapeSeconds);
    if (count < services::WebPageProcessBudget::kMostLiveProcesses) awaitSpare(run.main);
    views = {};
    for (const auto& view : run.views) {
      const PageProgramMemory one = pageProgramMemory(view->pageProcessId());
      views.bytes += one.bytes;
      views.processes += one.processes;
    }
    spare = pageProgramMemory(services::WebPageSpareProcess::shared().processId());
    label = run.label;
  }
  state.counters["views_pss_MiB"] = static_cast<double>(views.bytes) / kMiB;
  state.counters["per_view_pss_MiB"] = static_cast<double>(views.bytes) / kMiB / count;
  state.counters["views_processes"] = views.processes;
  state.counters["spare_pss_MiB"] = static_cast<double>(spare.bytes) / kMiB;
  state.counters["spare_processes"] = spare.processes;
  state.SetLabel(label);
}

// The pages and pictures the shapes load, put on the servers before any runs.
void serveShapes() {
  server().setPage("/ordinary", {peers::activityPage(kOrdinaryParagraphs, "/ordinary")});
  pictures().addPicture("big.png", noisePng(kBigPictureSide), "image/png");
  pageOfPictures("/pictures-big", "big.png", kBigPictures);
  pictures().addPicture("slow.png", pictures().bytesOf("red.png"), "image/png");
  pictures().setTrickleIntervalMs("slow.png", kTrickleIntervalMs);
  pageOfPictures("/pictures-trickling", "slow.png", kTricklingPictures);
  std::string links = "<html><body>";
  for (int i = 0; i < kLongLinks; ++i)
    links += "<a href='page" + std::to_string(i) + "'>link " + std::to_string(i) + "</a> ";
  server().setPage(longLinksPath(), {links + "</body></html>"});
  server().setPage("/list-script-built", {scriptBuiltListPage()});
  server().setPage("/list-markup", {markupListPage()});
}

const bool kRegistered = [] {
  for (const peers::HostilePage& page : hostilePages()) {
    server().setPage("/" + page.name, {page.html});
    benchmark::RegisterBenchmark(("BM_HostilePage/" + page.name).c_str(), BM_HostilePage, page.name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_WorstHostilePage", BM_WorstHostilePage)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  std::string nested;
  std::string flat;
  for (int i = 0; i < kDeepElements; ++i) {
    nested += "<b>";
    flat += "<b></b>";
  }
  server().setPage("/nested-elements", {nested + "x"});
  server().setPage("/flat-elements", {flat + "x"});
  benchmark::RegisterBenchmark("BM_DeepPages", BM_DeepPages)->Unit(benchmark::kMillisecond)->Iterations(1);
  serveShapes();
  const std::pair<const char*, Shape> shapes[] = {
      {"ordinary-only", ordinaryOnly},
      {"pictures-100x8MB", bigPictures},
      {"pictures-trickling", tricklingPictures},
      {"links-4000-long", longLinks},
      {"load-stop-500", loadStopCycles},
      {"views-50", manyViews},
      {"views-50-on-screen", viewsOnScreen},
      {"views-7-at-once", sevenAtOnce},
      {"views-6-crossing-sites", viewsCrossingSites},
  };
  for (const auto& [name, shape] : shapes) {
    benchmark::RegisterBenchmark((std::string("BM_Shape/") + name).c_str(), BM_Shape, shape)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  const std::pair<const char*, NextPageWay> ways[] = {{"ahead", {true, false, false}},
                                                      {"ahead-same-view", {true, true, false}},
                                                      {"spare-ready-same-view", {true, true, true}},
                                                      {"started-per-load", {false, false, false}}};
  for (const auto& [name, way] : ways) {
    benchmark::RegisterBenchmark((std::string("BM_NextPage/") + name).c_str(), BM_NextPage, way)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_LoadStorm", BM_LoadStorm)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_ScriptBuiltPage", BM_ScriptBuiltPage)->Unit(benchmark::kMillisecond)->Iterations(1);
  for (const int count : kMemoryViews) {
    benchmark::RegisterBenchmark(("BM_PageMemory/views-" + std::to_string(count)).c_str(), BM_PageMemory, count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
}  // namespace webpagebench
