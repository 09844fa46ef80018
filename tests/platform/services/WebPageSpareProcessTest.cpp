// The page process ready ahead, through real web views whose pages run in
// real page processes: taken by a load, started again, given up first for
// room, never handed out twice, ended with the last web view, each end said
// in the app's log with why.
#include "platform/services/webview/WebPageSpareProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/peers/webpages/WebPageServer.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/SlowlyReadAppLog.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

using Budget = WebPageProcessBudget;

constexpr double kViewSide = 100;

class LoadCount final : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void webViewDidFailLoadWithError(UIWebView&, const std::string& error) override { failures.push_back(error); }
  int finished = 0;
  std::vector<std::string> failures;
};

int sparePid() { return WebPageSpareProcess::shared().processId(); }

// Whether `log` says that page process `process` ended for `reason`.
bool saysEnd(const std::string& log, int process, const char* reason) {
  return log.find(WebPageProcessLog::lineOf(process, reason)) != std::string::npos;
}

class WebPageSpareProcessTest : public ::testing::Test {
 protected:
  struct View {
    std::shared_ptr<UIWebView> webView;
    std::shared_ptr<LoadCount> loads = std::make_shared<LoadCount>();
  };

  void SetUp() override {
    ASSERT_TRUE(server_.start());
    server_.setPage("/page", {"<html><body>a page</body></html>"});
  }

  std::string address(const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(server_.port()) + "/page";
  }

  // A web view in the window.
  View newView(UIWebViewSettings settings = {}) {
    View view{std::make_shared<UIWebView>(settings)};
    view.webView->setDelegate(view.loads);
    view.webView->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(view.webView);
    return view;
  }

  // Loads the page in `view` and serves the main queue until it finished.
  void load(const View& view, const std::string& url) {
    const int before = view.loads->finished;
    view.webView->loadRequest(url);
    ASSERT_TRUE(supporttest::waitUntil([&] { return view.loads->finished > before; }, supporttest::kBulkLimit));
    EXPECT_TRUE(view.loads->failures.empty()) << view.loads->failures.front();
  }

  // Serves the main queue until a spare other than `before` lives and has
  // warmed up (WebKit's start, on a busy machine, may take several seconds).
  static int newSpare(int before = 0) {
    EXPECT_TRUE(supporttest::waitUntil(
        [&] { return sparePid() != 0 && sparePid() != before && WebPageSpareProcess::shared().ready(); },
        supporttest::kBulkLimit));
    return sparePid();
  }

  static void expectAlive(int processes) {
    // The budget frees a place on the main queue once its process was reaped.
    EXPECT_TRUE(supporttest::waitUntil(
        [&] { return supporttest::unreapedChildren() == processes && Budget::shared().liveProcesses() == processes; },
        supporttest::kRoundTripLimit))
        << "running " << supporttest::unreapedChildren() << ", counted " << Budget::shared().liveProcesses();
  }

  supporttest::TestEnvironment env_;
  peers::WebPageServer server_;
  std::shared_ptr<uikit::UIWindow> window_ =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
};

// A web view starts a spare; each load, of any site, takes the one started
// ahead, and another is started: no process serves two pages.
TEST_F(WebPageSpareProcessTest, EachLoadTakesTheSpareAndAnotherIsStarted) {
  const View view = newView();
  int spare = newSpare();
  expectAlive(1);
  std::set<int> served;
  for (const std::string& host : {"127.0.0.1", "localhost", "127.0.0.1"}) {
    load(view, address(host));
    EXPECT_EQ(view.webView->pageProcessId(), spare) << host;
    served.insert(view.webView->pageProcessId());
    spare = newSpare(spare);
    EXPECT_FALSE(served.contains(spare)) << "a process that served a page is never the spare";
    expectAlive(2);  // the page shown and the spare
  }
  EXPECT_EQ(served.size(), 3u);
}

// The spare counts in the budget and is the first process given up for
// room, and the app's log says so; where there is none, no spare is
// started until a place is freed.
TEST_F(WebPageSpareProcessTest, TheSpareIsGivenUpFirstAndStartsOnlyWhereThereIsRoom) {
  supporttest::SlowlyReadAppLog appLog;
  std::vector<View> views;
  for (int i = 0; i + 1 < Budget::kMostLiveProcesses; ++i) {
    views.push_back(newView());
    load(views.back(), address());
  }
  const int spare = newSpare();
  expectAlive(Budget::kMostLiveProcesses);
  std::vector<int> pids;
  for (const View& view : views) pids.push_back(view.webView->pageProcessId());

  // A view that starts its own process: the spare makes room for it, and
  // no page shown goes.
  UIWebViewSettings own;
  own.pageProcessAhead = false;
  views.push_back(newView(own));
  load(views.back(), address());
  EXPECT_TRUE(supporttest::waitUntil([&] { return kill(spare, 0) != 0; }, supporttest::kRoundTripLimit));
  for (std::size_t i = 0; i < pids.size(); ++i) EXPECT_EQ(views[i].webView->pageProcessId(), pids[i]) << i;
  env_.runUntilIdle();
  EXPECT_EQ(sparePid(), 0) << "no room for another";
  expectAlive(Budget::kMostLiveProcesses);
  const std::string log = appLog.finish();
  EXPECT_TRUE(saysEnd(log, spare, WebPageSpareProcess::kGivenUpReason)) << log;

  // A place freed that no view waits for: the spare that made room is
  // started again, once the process that freed it has gone.
  views.back().webView->removeFromSuperview();
  views.pop_back();
  EXPECT_TRUE(supporttest::waitUntil([] { return sparePid() != 0; }, supporttest::kRoundTripLimit));
  expectAlive(Budget::kMostLiveProcesses);
}

// The spare ends with the last web view, as the app's log says; one that
// ended by itself is not started again until a load finds it gone, which
// starts its own.
TEST_F(WebPageSpareProcessTest, TheSpareEndsWithTheLastViewAndAGoneOneIsReplaced) {
  supporttest::SlowlyReadAppLog appLog;
  View first = newView();
  View second = newView();
  const int spare = newSpare();
  ASSERT_EQ(kill(spare, SIGKILL), 0);
  EXPECT_TRUE(supporttest::waitUntil([] { return sparePid() == 0; }, supporttest::kRoundTripLimit));
  // Not started again at once: a spare that cannot live would start and
  // die in a loop.
  env_.runUntilIdle();
  EXPECT_EQ(sparePid(), 0) << "a spare that died is started again only by the next load";
  expectAlive(0);
  load(first, address());
  EXPECT_NE(first.webView->pageProcessId(), spare);
  const int next = newSpare();
  first.webView->removeFromSuperview();
  first = {};
  EXPECT_EQ(sparePid(), next) << "a view is left";
  second.webView->removeFromSuperview();
  second = {};
  EXPECT_EQ(sparePid(), 0);
  expectAlive(0);
  const std::string log = appLog.finish();
  EXPECT_TRUE(saysEnd(log, next, WebPageSpareProcess::kEndedWithTheViewsReason)) << log;
}

// A page whose process ends together with the spare (both killed at once)
// loads afresh once, in a process of its own rather than the spare gone,
// and shows again; ended so again, with the spare beside it, before the
// person asks for a page, it shows the notice and loads no more.
TEST_F(WebPageSpareProcessTest, APageWhoseProcessEndsWithTheSpareLoadsAfreshOnceThenShowsTheNotice) {
  const View view = newView();
  int spare = newSpare();
  load(view, address());
  for (int ending = 1; ending <= 2; ++ending) {
    const int shown = view.webView->pageProcessId();
    spare = newSpare(spare);
    ASSERT_EQ(kill(shown, SIGKILL), 0) << ending;
    ASSERT_EQ(kill(spare, SIGKILL), 0) << ending;
    if (ending == 1) {
      ASSERT_TRUE(supporttest::waitUntil([&] { return view.loads->finished == 2; }, supporttest::kBulkLimit));
      EXPECT_EQ(view.webView->pageState(), WebPageState::Shown);
      EXPECT_NE(view.webView->pageProcessId(), spare);
    } else {
      ASSERT_TRUE(supporttest::waitUntil([&] { return view.webView->showsCannotShowNotice(); },
                                         supporttest::kBulkLimit));
    }
  }
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(view.webView->isLoading());
  EXPECT_EQ(view.loads->finished, 2);
  EXPECT_TRUE(view.loads->failures.empty());
}

// A web view of other ceilings asks for a spare of its own: the spare of
// the view before gives way to it, and the app's log says so.
TEST_F(WebPageSpareProcessTest, TheSpareGivesWayToOneOfOtherCeilings) {
  supporttest::SlowlyReadAppLog appLog;
  const View first = newView();
  const int spare = newSpare();
  UIWebViewSettings other;
  other.pageCeilings.memoryBytes /= 2;
  const View second = newView(other);
  newSpare(spare);
  expectAlive(1);
  const std::string log = appLog.finish();
  EXPECT_TRUE(saysEnd(log, spare, WebPageSpareProcess::kGaveWayReason)) << log;
}

// A load never waits behind a spare that has not answered its warm-up: it
// takes a process of its own, and the spare is ended at its warm-up's
// ceiling.
TEST_F(WebPageSpareProcessTest, ALoadTakesAProcessOfItsOwnRatherThanALateSpare) {
  constexpr double kHoldSeconds = 1000;
  UIWebViewSettings late;
  constexpr double kWarmUpSeconds = 1;
  late.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsItsWarmUp, kHoldSeconds);
  late.pageCeilings.warmUpSeconds = kWarmUpSeconds;
  const View view = newView(late);
  ASSERT_TRUE(supporttest::waitUntil([] { return sparePid() != 0; }, supporttest::kRoundTripLimit));
  const int spare = sparePid();
  load(view, address());
  EXPECT_NE(view.webView->pageProcessId(), spare);
  EXPECT_FALSE(WebPageSpareProcess::shared().ready());
  EXPECT_TRUE(processEndsWithin(spare, supporttest::kRoundTripLimit));
}

}  // namespace
}  // namespace services
