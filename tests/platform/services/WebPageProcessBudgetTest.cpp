// The budget of page processes the web views share, through real web views
// whose pages run in real page processes (a stand-in's, WebKit's where the
// page is drawn); the hidden delay on virtual time.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcessBudget.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

using Budget = WebPageProcessBudget;

constexpr double kViewSide = 100;
// The page scrolls: a red band lies this far down it.
constexpr double kRedBandTop = 300;

class LoadCount final : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(UIWebView&) override { ++ended; }
  void webViewDidFailLoadWithError(UIWebView&, const std::string& error) override {
    ++ended;
    failures.push_back(error);
  }
  int ended = 0;
  std::vector<std::string> failures;
};

class WebPageProcessBudgetTest : public ::testing::Test {
 protected:
  struct View {
    std::shared_ptr<UIWebView> webView;
    std::shared_ptr<LoadCount> loads = std::make_shared<LoadCount>();
  };

  void SetUp() override {
    ASSERT_TRUE(server_.start());
    server_.setPage("/page", {"<html><body style='margin:0'><div style='height:" + std::to_string(kRedBandTop) +
                              "px'></div><div style='background:#ff0000;height:200px'></div>"
                              "<div style='height:1000px'></div></body></html>"});
  }

  std::string address(const std::string& host = "127.0.0.1", const std::string& path = "/page") const {
    return "http://" + host + ":" + std::to_string(server_.port()) + path;
  }
  // A page whose load never ends: its script runs on.
  std::string heldAddress() {
    server_.setPage("/held", {"<script>while (true) {}</script>"});
    return address("127.0.0.1", "/held");
  }

  // The processes alive by the budget's count and in fact, once the ended
  // ones are reaped.
  static void expectAlive(int processes) {
    // The budget frees a place on the main queue once its process was reaped.
    EXPECT_TRUE(supporttest::waitUntil(
        [&] { return supporttest::unreapedChildren() == processes && Budget::shared().liveProcesses() == processes; },
        supporttest::kRoundTripLimit))
        << "running " << supporttest::unreapedChildren() << ", counted " << Budget::shared().liveProcesses();
  }
  // The budget counts the processes that run, once the ended ones are
  // reaped and the places granted are taken.
  static void expectCountIsWhatRuns() {
    EXPECT_TRUE(
        supporttest::waitUntil([] { return supporttest::unreapedChildren() == Budget::shared().liveProcesses(); },
                               supporttest::kRoundTripLimit))
        << "running " << supporttest::unreapedChildren() << ", counted " << Budget::shared().liveProcesses();
    EXPECT_LE(supporttest::unreapedChildren(), Budget::kMostLiveProcesses);
  }

  // A web view in the window loading the page, with no process started ahead.
  View loadingView() {
    View view{newWebView()};
    view.webView->setDelegate(view.loads);
    view.webView->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(view.webView);
    view.webView->loadRequest(address());
    return view;
  }
  // `count` views in the window past the limit: as many as the limit shown,
  // the others waiting in the order they began to load.
  std::vector<View> shownAndWaiting(int count) {
    std::vector<View> views;
    for (int i = 0; i < Budget::kMostLiveProcesses; ++i) views.push_back(shownView());
    for (int i = Budget::kMostLiveProcesses; i < count; ++i) {
      views.push_back(loadingView());
      const int waiting = i - Budget::kMostLiveProcesses + 1;
      EXPECT_TRUE(
          supporttest::waitUntil([&] { return Budget::shared().waiting() == waiting; }, supporttest::kRoundTripLimit));
    }
    return views;
  }

  // A web view that starts a page process for each load: the budget's own
  // rules, with no process started ahead (its place in the budget:
  // WebPageSpareProcessTest). The budget counts processes whatever they
  // run, so its pages run in a page program that answers at once (and holds
  // the held page's load), which starts in a blink where WebKit's page
  // program starts WebKit's processes; `drawn`: in WebKit's, which draws
  // the page.
  static std::shared_ptr<UIWebView> newWebView(bool drawn = false) {
    UIWebViewSettings settings;
    settings.pageProcessAhead = false;
    if (!drawn) settings.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsHeldPages);
    return std::make_shared<UIWebView>(settings);
  }

  // A web view in the window (its page in a page process), its page loaded.
  View shownView(bool drawn = false) {
    View view{newWebView(drawn)};
    view.webView->setDelegate(view.loads);
    view.webView->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(view.webView);
    load(view, [&] { view.webView->loadRequest(address()); });
    return view;
  }

  // Does `go` and serves the main queue until the view's load ended.
  static void load(const View& view, const std::function<void()>& go) {
    const int before = view.loads->ended;
    go();
    ASSERT_TRUE(supporttest::waitUntil([&] { return view.loads->ended > before; }, supporttest::kRoundTripLimit));
    EXPECT_TRUE(view.loads->failures.empty()) << view.loads->failures.front();
  }

  // Whether the view shows the red band at its top.
  static bool showsRedAtTop(const View& view) {
    const uikit::UIImagePtr image = uikit::renderToImage(*view.webView, 1);
    return image && image->pixelAt(static_cast<int>(kViewSide / 2), 1) == kRed;
  }

  // A member that only asks for places and keeps what it is granted: the
  // order of the budget's events is the test's.
  class Asker final : public Budget::Member {
   public:
    void giveUpPageProcess(Budget::Process) override {}
    void pageProcessGranted(Budget::Process process) override { granted = process; }
    Budget::Process granted = 0;
  };
  // A fresh budget whose every place is held by an asker in a window,
  // showing its page.
  static std::vector<std::shared_ptr<Asker>> fillWithAskers() {
    Budget& budget = Budget::shared();
    budget.reset();
    std::vector<std::shared_ptr<Asker>> askers;
    for (int i = 0; i < Budget::kMostLiveProcesses; ++i) {
      askers.push_back(std::make_shared<Asker>());
      askers.back()->granted = budget.admit(askers.back());
      budget.showing(askers.back()->granted);
    }
    return askers;
  }

  supporttest::TestEnvironment env_;
  peers::WebPageServer server_;
  std::shared_ptr<uikit::UIWindow> window_ =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
};

// The cases of many views, as a suite of their own so it runs beside the
// others: each view's page starts WebKit's processes.
class WebPageProcessBudgetManyViewsTest : public WebPageProcessBudgetTest {};

// Views past the limit keep at most the limit alive. A view starting one
// takes the process of the view hidden longest, then of the next hidden;
// when every process is held by a view in a window, a view loading waits
// (loading, no notice) and takes, in the order the views began to wait, the
// process of a view that leaves its window, at once.
TEST_F(WebPageProcessBudgetTest, ViewsPastTheLimitTakeHiddenViewsProcessesThenWaitInTurn) {
  static_assert(Budget::kMostLiveProcesses > 3, "two views hidden, two leaving");
  std::vector<View> views;
  for (int i = 0; i < Budget::kMostLiveProcesses; ++i) views.push_back(shownView());
  EXPECT_EQ(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
  std::vector<int> pids;
  for (const View& view : views) pids.push_back(view.webView->pageProcessId());
  views[2].webView->removeFromSuperview();
  views[0].webView->removeFromSuperview();
  for (const int ended : {2, 0}) {
    views.push_back(shownView());
    EXPECT_EQ(views[static_cast<std::size_t>(ended)].webView->pageProcessId(), 0) << ended;
    EXPECT_TRUE(processEndsWithin(pids[static_cast<std::size_t>(ended)], supporttest::kRoundTripLimit)) << ended;
    EXPECT_EQ(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
  }
  // Every process is a view's in a window now: two more wait, in turn. A
  // load waits once its page has come, so the second begins when the
  // first waits.
  std::vector<View> waiting;
  for (int i = 1; i <= 2; ++i) {
    waiting.push_back(loadingView());
    EXPECT_TRUE(
        supporttest::waitUntil([&] { return Budget::shared().waiting() == i; }, supporttest::kRoundTripLimit));
  }
  for (const View& view : waiting) {
    EXPECT_EQ(view.webView->pageState(), WebPageState::Loading);
    EXPECT_TRUE(view.webView->isLoading());
    EXPECT_EQ(view.loads->ended, 0);
  }
  for (std::size_t kept = 3; kept < pids.size(); ++kept) {
    EXPECT_EQ(views[kept].webView->pageProcessId(), pids[kept]) << kept;
  }
  // A view leaving its window gives its process at once to the first that
  // waits, then the next.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    const View& leaving = views[i == 0 ? 1 : 3];
    load(waiting[i], [&] { leaving.webView->removeFromSuperview(); });
    EXPECT_EQ(waiting[i].webView->pageState(), WebPageState::Shown);
    EXPECT_EQ(leaving.webView->pageProcessId(), 0);
    EXPECT_EQ(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
    expectCountIsWhatRuns();
  }
  EXPECT_EQ(Budget::shared().waiting(), 0);
  // A view set aside back in its window waits for a process too: it takes
  // none from a view in a window, and shows its page once one leaves.
  const View& back = views[2];
  window_->addSubview(back.webView);
  EXPECT_TRUE(supporttest::waitUntil([&] { return Budget::shared().waiting() == 1; }, supporttest::kRoundTripLimit));
  EXPECT_EQ(back.webView->pageState(), WebPageState::SetAsideWhileReloading);
  EXPECT_EQ(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
  load(back, [&] { views[4].webView->removeFromSuperview(); });
  EXPECT_EQ(back.webView->pageState(), WebPageState::Shown);
  EXPECT_EQ(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
  expectCountIsWhatRuns();
}

// A view out of its window keeps its drawing. Shown again within the delay
// it shows that drawing at once, its same process at hand; hidden past the
// delay it gives its process up and, shown again, reloads its page
// scrolled back to where it was.
TEST_F(WebPageProcessBudgetTest, AHiddenViewKeepsItsDrawingThenGivesItsProcessUpAndShowsItsPageAgain) {
  const View view = shownView(true);
  view.webView->scrollView()->setContentOffset({0, kRedBandTop});
  ASSERT_TRUE(supporttest::waitUntil([&] { return showsRedAtTop(view); }, supporttest::kRoundTripLimit));
  const int pid = view.webView->pageProcessId();

  view.webView->removeFromSuperview();
  EXPECT_TRUE(showsRedAtTop(view)) << "the drawing kept for the way back";
  env_.advance(Budget::kHiddenProcessSeconds / 2);
  window_->addSubview(view.webView);
  EXPECT_TRUE(showsRedAtTop(view)) << "at once, as it was";
  EXPECT_EQ(view.webView->pageProcessId(), pid);
  EXPECT_EQ(server_.requests().size(), 1u) << "not loaded again";

  view.webView->removeFromSuperview();
  env_.advance(Budget::kHiddenProcessSeconds / 2);
  EXPECT_EQ(view.webView->pageProcessId(), pid) << "the delay starts anew at each hiding";
  env_.advance(Budget::kHiddenProcessSeconds / 2);
  EXPECT_EQ(view.webView->pageProcessId(), 0);
  EXPECT_TRUE(processEndsWithin(pid, supporttest::kRoundTripLimit));
  expectAlive(0);

  load(view, [&] { window_->addSubview(view.webView); });
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(view.webView->currentURL(), address());
  EXPECT_FALSE(view.webView->canGoBack()) << "the history is the one it had";
  EXPECT_EQ(view.webView->scrollView()->contentOffset().y, kRedBandTop);
  EXPECT_TRUE(supporttest::waitUntil([&] { return showsRedAtTop(view); }, supporttest::kRoundTripLimit));
  expectAlive(1);
}

// The budget counts processes, not views: a view loading a page while it
// shows another holds two, and a load stopped gives its place back at once,
// a first load included.
TEST_F(WebPageProcessBudgetTest, EveryProcessCountsFromItsStartToItsEnd) {
  const View view = shownView();
  expectAlive(1);
  const int shown = view.webView->pageProcessId();
  view.webView->loadRequest(heldAddress());
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return view.webView->pageProcessId() != shown; }, supporttest::kRoundTripLimit));
  expectAlive(2);
  view.webView->stopLoading();
  expectAlive(1);
  EXPECT_EQ(view.webView->pageProcessId(), shown);

  std::vector<View> stopped;
  for (int i = 0; i < Budget::kMostLiveProcesses - 1; ++i) {
    View first{newWebView()};
    window_->addSubview(first.webView);
    first.webView->loadRequest(heldAddress());
    ASSERT_TRUE(
        supporttest::waitUntil([&] { return first.webView->pageProcessId() != 0; }, supporttest::kRoundTripLimit));
    first.webView->stopLoading();
    stopped.push_back(first);
  }
  expectAlive(1);
  EXPECT_EQ(view.webView->pageProcessId(), shown) << "no place is held by a stopped load";
}

// Views crossing sites, each holding the page it shows and the one it
// loads, never hold more than the limit: a view's load takes its own page
// shown's place. Views loading their first pages at once past the limit in
// one window: as many as the limit are shown, the others load on (no
// notice), each shown once another view leaves the window.
TEST_F(WebPageProcessBudgetManyViewsTest, ViewsCrossingSitesStayWithinTheLimit) {
  std::vector<View> views;
  for (int i = 0; i < Budget::kMostLiveProcesses; ++i) views.push_back(shownView());
  for (View& view : views) {
    load(view, [&] { view.webView->loadRequest(address("localhost")); });
    EXPECT_LE(supporttest::unreapedChildren(), Budget::kMostLiveProcesses);
    EXPECT_LE(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
    EXPECT_EQ(view.webView->pageState(), WebPageState::Shown);
  }
  for (const View& view : views) view.webView->removeFromSuperview();
  views.clear();
  expectAlive(0);

  std::vector<View> firsts;
  UIWebViewSettings ahead;  // a process started ahead too, as the app's views do
  ahead.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsHeldPages);
  for (int i = 0; i <= Budget::kMostLiveProcesses; ++i) {
    View view{std::make_shared<UIWebView>(ahead)};
    view.webView->setDelegate(view.loads);
    window_->addSubview(view.webView);
    view.webView->loadRequest(address(i % 2 == 0 ? "127.0.0.1" : "localhost"));
    firsts.push_back(view);
  }
  const auto shown = [&] {
    return std::count_if(firsts.begin(), firsts.end(),
                         [](const View& view) { return view.webView->pageState() == WebPageState::Shown; });
  };
  ASSERT_TRUE(supporttest::waitUntil([&] { return shown() == Budget::kMostLiveProcesses; }, supporttest::kRoundTripLimit));
  EXPECT_EQ(Budget::shared().waiting(), 1);
  for (const View& view : firsts) {
    EXPECT_TRUE(view.loads->failures.empty());
    EXPECT_TRUE(view.webView->pageState() == WebPageState::Shown || view.webView->isLoading());
  }
  firsts.front().webView->removeFromSuperview();
  EXPECT_TRUE(supporttest::waitUntil([&] { return shown() == Budget::kMostLiveProcesses; }, supporttest::kRoundTripLimit));
  EXPECT_TRUE(supporttest::waitUntil(
      [&] {
        return std::all_of(firsts.begin() + 1, firsts.end(), [](const View& view) { return view.loads->ended == 1; });
      },
      supporttest::kRoundTripLimit));
  expectCountIsWhatRuns();
}

// Destroying views ends their processes, which their own threads reap (the
// main thread's time to destroy them is the benchmark's to measure), and
// the budget counts none of them.
TEST_F(WebPageProcessBudgetTest, DestroyingViewsEndsTheirProcesses) {
  std::vector<View> views;
  std::vector<int> pids;
  for (int i = 0; i < Budget::kMostLiveProcesses; ++i) {
    views.push_back(shownView());
    pids.push_back(views.back().webView->pageProcessId());
  }
  for (View& view : views) view.webView->removeFromSuperview();
  views.clear();
  for (const int pid : pids) EXPECT_TRUE(processEndsWithin(pid, supporttest::kRoundTripLimit)) << pid;
  expectAlive(0);
}

// Shown views and views waiting for their places leave their window in one
// turn, each waiting view right after a shown one granted it the place: the
// place goes on to the next view in a window that waits or back to the
// budget, never into a process nobody counts. 15 s on, no view out of its
// window holds a process and the budget counts what runs.
TEST_F(WebPageProcessBudgetManyViewsTest, ViewsLeavingInTheTurnOfTheirGrantLeaveNoProcessUncounted) {
  struct Case {
    int views;
    int leavingOfEachKind;
  };
  for (const Case c : {Case{8, 1}, Case{12, 3}}) {
    SCOPED_TRACE(c.views);
    std::vector<View> views = shownAndWaiting(c.views);
    std::vector<View> left;
    for (int i = 0; i < c.leavingOfEachKind; ++i) {
      for (const std::size_t leaving :
           {static_cast<std::size_t>(i), static_cast<std::size_t>(Budget::kMostLiveProcesses + i)}) {
        views[leaving].webView->removeFromSuperview();
        left.push_back(views[leaving]);
        EXPECT_LE(supporttest::unreapedChildren(), Budget::kMostLiveProcesses);
      }
    }
    env_.advance(Budget::kHiddenProcessSeconds * 3 / 2);
    foundation::RunLoop::main().runUntilIdle();
    expectCountIsWhatRuns();
    for (const View& view : left) EXPECT_EQ(view.webView->pageProcessId(), 0) << "out of its window";
    // The views still waiting in the window took the places given up.
    const int shown = static_cast<int>(std::count_if(views.begin(), views.end(), [](const View& view) {
      return view.webView->window() && view.webView->pageState() == WebPageState::Shown;
    }));
    EXPECT_TRUE(supporttest::waitUntil(
        [&] {
          return std::count_if(views.begin(), views.end(), [](const View& view) {
                   return view.webView->window() && view.webView->pageState() == WebPageState::Shown;
                 }) == std::min(Budget::kMostLiveProcesses, c.views - 2 * c.leavingOfEachKind);
        },
        supporttest::kRoundTripLimit))
        << shown;
    for (const View& view : views) view.webView->removeFromSuperview();
    views.clear();
    left.clear();
    expectAlive(0);
  }
}

// Fifty views in one window load at once (six shown, the others waiting)
// and all leave: at most the limit run at every moment, and none once the
// delay passed.
TEST_F(WebPageProcessBudgetManyViewsTest, FiftyViewsThatAllLeaveRunAtMostTheLimit) {
  constexpr int kViews = 50;
  // Each fetch ends its connection, so the server's few threads serve the
  // next at once.
  server_.setPage("/page", {"<p>page</p>", 200, {{"Connection", "close"}}});
  std::vector<View> views;
  for (int i = 0; i < kViews; ++i) views.push_back(loadingView());
  const auto shown = [&] {
    return std::count_if(views.begin(), views.end(),
                         [](const View& view) { return view.webView->pageState() == WebPageState::Shown; });
  };
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return shown() == Budget::kMostLiveProcesses; }, supporttest::kRoundTripLimit));
  expectCountIsWhatRuns();
  const auto atMostTheLimitRun = [] {
    EXPECT_LE(supporttest::unreapedChildren(), Budget::kMostLiveProcesses);
    EXPECT_LE(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
  };
  for (const View& view : views) {
    view.webView->removeFromSuperview();
    atMostTheLimitRun();
  }
  // Checked after each turn of the main queue until it is idle.
  for (bool more = true; more;) {
    more = !foundation::RunLoop::main().runUntilIdle(1);
    atMostTheLimitRun();
  }
  expectCountIsWhatRuns();
  env_.advance(Budget::kHiddenProcessSeconds);
  expectAlive(0);
  for (const View& view : views) EXPECT_EQ(view.webView->pageProcessId(), 0);
}

// A view that waits keeps its place in the line while out of its window:
// back, it takes the next place freed before a view that began to wait
// after it.
TEST_F(WebPageProcessBudgetTest, AWaitingViewKeepsItsPlaceWhileOutOfItsWindow) {
  std::vector<View> views = shownAndWaiting(Budget::kMostLiveProcesses + 2);
  const View& first = views[Budget::kMostLiveProcesses];
  const View& second = views[Budget::kMostLiveProcesses + 1];
  first.webView->removeFromSuperview();
  foundation::RunLoop::main().runUntilIdle();
  window_->addSubview(first.webView);
  load(first, [&] { views[0].webView->removeFromSuperview(); });
  EXPECT_EQ(first.webView->pageState(), WebPageState::Shown);
  EXPECT_EQ(second.webView->pageState(), WebPageState::Loading) << "it waits on, after the first";
  EXPECT_EQ(Budget::shared().waiting(), 1);
  expectCountIsWhatRuns();
}

// A view out of its window that asks for a place while the only one to be
// had is held by a process on its way out gets it once that process has
// gone, as it would have had the process gone before it asked: when a
// process is reaped decides nothing.
TEST_F(WebPageProcessBudgetTest, AHiddenViewGetsThePlaceOfAProcessGoingWhetherItGoesBeforeOrAfterItAsks) {
  for (const bool goneFirst : {true, false}) {
    SCOPED_TRACE(goneFirst ? "gone before it asks" : "gone after it asks");
    Budget& budget = Budget::shared();
    const std::vector<std::shared_ptr<Asker>> inWindow = fillWithAskers();
    const Budget::Process going = inWindow.front()->granted;
    const auto hidden = std::make_shared<Asker>();
    budget.hidden(hidden);
    budget.ending(going);
    if (goneFirst) budget.released(going);
    hidden->granted = budget.admit(hidden);
    if (!goneFirst) {
      EXPECT_EQ(hidden->granted, 0u) << "no place is free yet";
      budget.released(going);
      foundation::RunLoop::main().runUntilIdle();
    }
    EXPECT_NE(hidden->granted, 0u);
    EXPECT_EQ(budget.liveProcesses(), Budget::kMostLiveProcesses);
    EXPECT_EQ(budget.waiting(), 0);
  }
}

// A hidden view's delay belongs to its budget: a budget that has gone does
// nothing when the delay ends.
TEST_F(WebPageProcessBudgetTest, AHiddenViewsDelayEndsWithItsBudget) {
  auto budget = std::make_unique<Budget>();
  const auto hidden = std::make_shared<Asker>();
  hidden->granted = budget->admit(hidden);
  budget->showing(hidden->granted);
  budget->hidden(hidden);
  budget.reset();
  env_.advance(Budget::kHiddenProcessSeconds);
  EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), 0u);
}

// A place granted to a hidden view and not delivered yet holds no process:
// given up for another view's room, it goes to that view at once and is
// counted once; the hidden view waits on, and no place is left going.
TEST_F(WebPageProcessBudgetTest, APlaceGrantedToAHiddenViewAndNotDeliveredYetGoesOnAtOnceWhenGivenUp) {
  Budget& budget = Budget::shared();
  const std::vector<std::shared_ptr<Asker>> inWindow = fillWithAskers();
  const auto first = std::make_shared<Asker>();
  const auto second = std::make_shared<Asker>();
  budget.hidden(first);
  budget.hidden(second);
  budget.ending(inWindow.front()->granted);
  EXPECT_EQ(budget.admit(first), 0u);
  budget.released(inWindow.front()->granted);  // granted to the first, on its way
  EXPECT_EQ(budget.admit(second), 0u);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(first->granted, 0u) << "its place went to the second";
  EXPECT_NE(second->granted, 0u);
  EXPECT_EQ(budget.goingProcesses(), 0);
  EXPECT_EQ(budget.liveProcesses(), Budget::kMostLiveProcesses);
  EXPECT_EQ(budget.waiting(), 1);
}

// Six views in one window hold every place: the first one's next load takes
// its own page shown's place, which is set aside. However that load ends
// (its ceiling, its process killed, a stop), its delegate hears it end once
// and the page the person left comes back: loaded afresh at once, in the
// place the load gave back, with no notice on the way.
TEST_F(WebPageProcessBudgetTest, ALoadThatTookItsOwnPageShownsPlaceEndsWithThatPageBack) {
  struct Case {
    const char* name;
    std::function<void(const View&)> end;
  };
  const Case cases[] = {
      {"its ceiling", [&](const View&) { env_.advance(WebPageCeilings::kDefaultLoadSeconds); }},
      {"its process killed", [](const View& view) { ::kill(view.webView->pageProcessId(), SIGKILL); }},
      {"a stop", [](const View& view) { view.webView->stopLoading(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<View> views;
    for (int i = 0; i < Budget::kMostLiveProcesses; ++i) views.push_back(shownView());
    const View& first = views.front();
    const int shown = first.webView->pageProcessId();
    const int ended = first.loads->ended;
    first.webView->loadRequest(heldAddress());
    ASSERT_TRUE(supporttest::waitUntil(
        [&] { return first.webView->pageProcessId() != 0 && first.webView->pageProcessId() != shown; },
        supporttest::kRoundTripLimit));
    EXPECT_EQ(first.webView->pageState(), WebPageState::SetAsideWhileLoading);
    expectCountIsWhatRuns();
    c.end(first);
    bool notice = false;
    EXPECT_TRUE(supporttest::waitUntil(
        [&] {
          notice = notice || viewShowing(first.webView, WebPageView::kCannotShowNotice) != nullptr;
          return first.webView->pageState() == WebPageState::Shown;
        },
        supporttest::kRoundTripLimit));
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(first.loads->ended, ended + 2) << "the load ends once, then the page's load afresh";
    EXPECT_FALSE(notice);
    EXPECT_EQ(first.webView->currentURL(), address());
    EXPECT_EQ(viewShowing(first.webView, WebPageView::kCannotShowNotice), nullptr);
    expectCountIsWhatRuns();
    for (const View& view : views) view.webView->removeFromSuperview();
    views.clear();
    expectAlive(0);
  }
}

// Twelve views churned across eight sites: loads, leaving and coming back
// to the window, stops, the hidden delay passing, views freed and new ones
// made, each event on the heels of the last. Sampled from the system's
// list of this process's children every millisecond, at most the limit of
// page processes is alive at every sample, those killed and not yet
// reaped included, and the budget counts what runs once the churn ends.
TEST_F(WebPageProcessBudgetManyViewsTest, TwelveViewsChurnedAcrossEightSitesNeverHaveMoreThanTheLimitAlive) {
  constexpr int kViews = 12;
  constexpr int kEvents = 40;
  constexpr int kEventKinds = 7;
  constexpr std::uint32_t kSeeds[] = {1, 2, 3};
  const std::string sites[] = {"127.0.0.1",   "localhost",   "a.localhost", "b.localhost",
                               "c.localhost", "d.localhost", "e.localhost", "f.localhost"};
  for (const std::uint32_t seed : kSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const supporttest::ChildSampler sampler;
    std::vector<View> views;
    for (int i = 0; i < kViews; ++i) views.push_back(loadingView());
    for (int event = 0; event < kEvents; ++event) {
      View& view = views[random() % views.size()];
      const std::string& site = sites[random() % std::size(sites)];
      switch (random() % kEventKinds) {
        case 0:
        case 1:
          view.webView->loadRequest(address(site));
          break;
        case 2:
          view.webView->removeFromSuperview();
          break;
        case 3:
          window_->addSubview(view.webView);
          break;
        case 4:
          view.webView->stopLoading();
          break;
        case 5:
          env_.advance(Budget::kHiddenProcessSeconds);
          break;
        default:
          view.webView->removeFromSuperview();
          view = loadingView();
          break;
      }
      // Each event's requests reach their processes before the next.
      foundation::RunLoop::main().runUntilIdle();
    }
    for (const View& view : views) view.webView->removeFromSuperview();
    views.clear();
    expectAlive(0);
    std::printf("seed %u: at most %d page processes alive in %ld samples\n", seed, sampler.most(), sampler.samples());
    EXPECT_LE(sampler.most(), Budget::kMostLiveProcesses);
    EXPECT_GT(sampler.samples(), 0);
  }
}

}  // namespace
}  // namespace services
