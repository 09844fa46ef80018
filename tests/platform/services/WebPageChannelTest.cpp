// The channel between a web view and its page process, across the real
// boundary: the replies a page process may give and what it may send
// unasked (a page program gone bad stands in for the real one), the bytes
// a view holds for it, the load's one ceiling, stopped loads, one process a
// site, the bridge inside an evaluation, a page calling the app without
// end, and why the app's log says each process a view ends ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageProcessBudget.h"
#include "platform/services/webview/WebPageProcessLog.h"
#include "platform/services/webview/WebPageSpareProcess.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

using peers::HostilePageBehaviour;


class WebPageChannelTest : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    server_.setPage("/fine", {"<title>fine</title><p>fine</p>"});
  }

  // Settings of a view whose pages run in a page process; the app's clock,
  // which times the load's ceiling, is the test's.
  UIWebViewSettings settings() const {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    return settings;
  }
  void useView(const UIWebViewSettings& settings, double side = 100) { WebViewFixture::useView(settings, side); }

  // Settings of a view whose page program works as `behaviour` says, its
  // work unasked measured over kUnaskedWindowSeconds.
  UIWebViewSettings unaskedWork(HostilePageBehaviour behaviour, bool spare) const {
    UIWebViewSettings settings = this->settings();
    settings.pageProgram = peers::hostilePageProgram(behaviour);
    settings.pageProcessAhead = spare;
    settings.pageCeilings.unaskedWindowSeconds = kUnaskedWindowSeconds;
    return settings;
  }
  // The lines of `log` that say a page process was ended for working unasked.
  static std::vector<std::string> unaskedWorkLines(const std::string& log) {
    std::vector<std::string> said;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(WebPageCeilings::kWorkedUnasked) != std::string::npos) said.push_back(line);
    }
    return said;
  }
  static std::string markOf(int process) { return "[page process " + std::to_string(process) + "] "; }

  // Short, so a test takes a second or two; the share is the app's own.
  static constexpr double kUnaskedWindowSeconds = 0.5;

  // Whether the cookie a page set has reached the app: the page's bytes
  // went to the engine in the same main-queue task.
  bool cookieSet(const std::string& cookie) const {
    return HTTPCookieStorage::sharedHTTPCookieStorage()->cookieHeaderForURL(at("localhost", "/")).find(cookie) !=
           std::string::npos;
  }
};

// Each way a page process may break the rules (or pass its time ceiling,
// however it trickles) ends it, with the notice and, where it held the
// load, a failure naming why, within a few megabytes of the app's memory; the
// honest stand-in loads its page. The view is empty (no size), so it asks
// nothing after a load: a frame after the load's reply is unasked. A page
// that breaks the rules once shown, on screen, loads afresh once first.
TEST_F(WebPageChannelTest, APageProcessBreakingTheRulesIsEnded) {
  constexpr const char* kBroke = "the page process broke the protocol";
  constexpr const char* kTooMuch = "the page asked too much of the app";
  constexpr double kCeiling = WebPageCeilings::kDefaultLoadSeconds;
  // Far shorter than a trickled reply takes.
  constexpr double kShortCeiling = 2;
  struct Case {
    HostilePageBehaviour behaviour;
    std::string failure;
    double loadSeconds;
  };
  const Case cases[] = {
      {HostilePageBehaviour::AnswersWithTheWrongKind, kBroke, kCeiling},
      {HostilePageBehaviour::AnswersForAnotherPage, kBroke, kCeiling},
      {HostilePageBehaviour::AnswersOutOfOrder, kBroke, kCeiling},
      {HostilePageBehaviour::AnswersTwice, kBroke, kCeiling},
      {HostilePageBehaviour::AsksUnasked, kBroke, kCeiling},
      {HostilePageBehaviour::SendsAnEmptyHead, kBroke, kCeiling},
      {HostilePageBehaviour::FloodsBridgeCalls, kTooMuch, kCeiling},
      {HostilePageBehaviour::Trickles, WebPageCeilings::tookLonger(kShortCeiling), kShortCeiling},
  };
  constexpr std::int64_t kMostGrowth = 64 * kMebibyte;
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, 100, 100));
  for (const auto& [behaviour, failure, loadSeconds] : cases) {
    const std::string name = peers::hostilePageBehaviourName(behaviour);
    UIWebViewSettings hostile = settings();
    hostile.pageProgram = peers::hostilePageProgram(behaviour);
    hostile.pageCeilings.loadSeconds = loadSeconds;
    useView(hostile, 0);
    window->addSubview(webView_);
    delegate_->failures.clear();
    const int started = delegate_->started;
    const int ended = delegate_->ended();
    const supporttest::WorkCost cost = supporttest::costOf([&] {
      webView_->loadRequest(at("localhost", "/fine"));
      EXPECT_TRUE(
          supporttest::waitUntil([&] { return viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr; },
                                 supporttest::kRoundTripLimit));
    });
    // Each load ends once: one, or, where the page broke the rules once
    // shown (its load finished already, and only the notice says so), its
    // load afresh too.
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->ended() - ended, delegate_->started - started) << name;
    EXPECT_LE(delegate_->started - started, 2) << name;
    EXPECT_FALSE(webView_->isLoading()) << name;
    if (!delegate_->failures.empty()) EXPECT_EQ(delegate_->failures[0], failure) << name;
    EXPECT_LT(cost.peakGrowthBytes, kMostGrowth) << name;
  }
  UIWebViewSettings honest = settings();
  honest.pageProgram = peers::hostilePageProgram(HostilePageBehaviour::Honest);
  useView(honest, 0);
  delegate_->failures.clear();
  const int finished = delegate_->finished;
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  EXPECT_EQ(delegate_->finished, finished + 1);
  EXPECT_TRUE(delegate_->failures.empty());
  EXPECT_EQ(webView_->pageTitle(), "hostile");
}

// A draw the page process answers with Done (it holds no such page) ends:
// the view asks again when it is scrolled.
TEST_F(WebPageChannelTest, ADrawAnsweredWithDoneEndsAndTheNextIsAsked) {
  UIWebViewSettings honest = settings();
  honest.pageProgram = peers::hostilePageProgram(HostilePageBehaviour::Honest);
  useView(honest);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  ASSERT_EQ(delegate_->finished, 1);
  webView_->layoutIfNeeded();
  // The stand-in counts the draws it was asked.
  ASSERT_TRUE(supporttest::waitUntil([&] { return webView_->stringByEvaluatingJavaScriptFromString("") == "1"; },
                                     supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  webView_->scrollView()->setContentOffset({0, 10});
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(""), "2");
}

// Loads of endless scripts stopped once their bytes went to the page
// process, and one ended at the load's ceiling, leave it free at once: the
// page shown stays drawn where it was not drawn yet, its scripts answer,
// and the next page loads.
TEST_F(WebPageChannelTest, AbandonedLoadsLeaveThePageShownDrawnAndScriptable) {
  server_.setPage("/shown", {"<html><body style='margin:0;background:#ff0000'><div style='height:2000px'></div>"
                             "<script>var mark = 7; function bump() { mark += 1; }</script></body></html>"});
  constexpr int kStoppedLoads = 10;
  for (int i = 0; i <= kStoppedLoads; ++i) {
    const std::string cookie = "spin=" + std::to_string(i);
    server_.setPage("/spin-" + std::to_string(i), {"<script>while (true) {}</script>", 200, {{"Set-Cookie", cookie}}});
  }
  UIWebViewSettings endless = settings();
  endless.pageCeilings.loadSeconds = supporttest::inSeconds(supporttest::kBulkLimit);
  useView(endless);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/shown")); });
  ASSERT_EQ(delegate_->finished, 1);
  const int process = webView_->pageProcessId();
  for (int i = 0; i < kStoppedLoads; ++i) {
    webView_->loadRequest(at("localhost", "/spin-" + std::to_string(i)));
    ASSERT_TRUE(supporttest::waitUntil([&] { return cookieSet("spin=" + std::to_string(i)); },
                                       supporttest::kBulkLimit));
    webView_->stopLoading();
  }
  webView_->loadRequest(at("localhost", "/spin-" + std::to_string(kStoppedLoads)));
  ASSERT_TRUE(supporttest::waitUntil([&] { return cookieSet("spin=" + std::to_string(kStoppedLoads)); },
                                     supporttest::kBulkLimit));
  env_.advance(endless.pageCeilings.loadSeconds);
  // Each stopped load is heard as cancelled; the last fails at its ceiling.
  ASSERT_EQ(delegate_->cancelled(), kStoppedLoads);
  ASSERT_EQ(delegate_->failed(), 1);
  EXPECT_EQ(delegate_->failures.back(), WebPageCeilings::tookLonger(endless.pageCeilings.loadSeconds));
  delegate_->failures.clear();
  EXPECT_EQ(webView_->pageProcessId(), process);
  webView_->scrollView()->setContentOffset({0, 1000});
  EXPECT_TRUE(supporttest::waitUntil([&] { return colourAt(*webView_, 50, 50) == kRed; },
                                     supporttest::kRoundTripLimit));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("mark"), "7");
  ASSERT_NE(webView_->scriptContext(), nullptr);
  ASSERT_TRUE(webView_->scriptContext()->callFunction("bump"));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("mark"), "8");
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  EXPECT_EQ(webView_->pageTitle(), "fine");
  EXPECT_TRUE(delegate_->failures.empty());
}

// Every page process a view ends is said once in the app's log, with why:
// the page shown replaced by the load's page, a load stopped, replaced by a
// newer load or past its ceiling, and the page of a view freed.
TEST_F(WebPageChannelTest, EveryProcessAViewEndsIsSaidWithWhy) {
  constexpr double kCeilingSeconds = 5;
  server_.setPage("/held", {"<title>held</title>"});
  UIWebViewSettings holding = settings();
  holding.pageProgram = peers::hostilePageProgram(HostilePageBehaviour::HoldsHeldPages);
  holding.pageProcessAhead = false;
  holding.pageCeilings.loadSeconds = kCeilingSeconds;
  SlowlyReadAppLog appLog;
  useView(holding);
  std::vector<std::pair<int, std::string>> ends;  // each process, and why it ends
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  ends.emplace_back(webView_->pageProcessId(), UIWebView::kNewPageReason);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  const int shown = webView_->pageProcessId();
  ends.emplace_back(shown, WebPageProcess::kClosedReason);
  // A load of the held page, never answered, in a process of its own.
  const auto holdALoad = [&] {
    const int before = webView_->pageProcessId();
    webView_->loadRequest(at("localhost", "/held"));
    EXPECT_TRUE(supporttest::waitUntil(
        [&] {
          const int loading = webView_->pageProcessId();
          return loading != 0 && loading != before && loading != shown;
        },
        supporttest::kRoundTripLimit));
    return webView_->pageProcessId();
  };
  ends.emplace_back(holdALoad(), UIWebView::kStoppedReason);
  webView_->stopLoading();
  ends.emplace_back(holdALoad(), UIWebView::kReplacedReason);
  ends.emplace_back(holdALoad(), WebPageCeilings::tookLonger(kCeilingSeconds));
  env_.advance(kCeilingSeconds);
  webView_.reset();
  EXPECT_TRUE(supporttest::waitUntil(
      [] { return supporttest::unreapedChildren() == 0 && WebPageProcessBudget::shared().liveProcesses() == 0; },
      supporttest::kRoundTripLimit));
  const std::string log = appLog.finish();
  for (const auto& [process, why] : ends) {
    SCOPED_TRACE(why);
    const std::string line = WebPageProcessLog::lineOf(process, why);
    const std::size_t said = log.find(line);
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find(line, said + 1), std::string::npos) << "once\n" << log;
  }
}

// Every page loads in a new page process, of its site or another; the last
// one ends once the new page is shown, and nothing the app set for the last
// page reaches the new one.
TEST_F(WebPageChannelTest, EachSiteRunsInAPageProcessOfItsOwn) {
  server_.setPage("/site", {"<title>site</title>"});
  useView(settings());
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/site")); });
  const int first = webView_->pageProcessId();
  ASSERT_GT(first, 0);
  int calls = 0;
  ASSERT_NE(webView_->scriptContext(), nullptr);
  webView_->scriptContext()->setObject("api", {{"echo", [&](const std::vector<foundation::Value>&) {
                                                  ++calls;
                                                  return foundation::Value(1);
                                                }}});
  ASSERT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof api"), "object");
  waitForLoad([&] { webView_->loadRequest(at("127.0.0.1", "/site")); });
  const int second = webView_->pageProcessId();
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(processEndsWithin(first, supporttest::kRoundTripLimit));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("typeof api"), "undefined");
  waitForLoad([&] { webView_->loadRequest(at("127.0.0.1", "/fine")); });
  EXPECT_NE(webView_->pageProcessId(), second) << "a page of the same site loads in a process of its own";
  EXPECT_TRUE(supporttest::waitUntil([&] { return kill(second, 0) != 0; }, supporttest::kRoundTripLimit));
  EXPECT_EQ(calls, 0);
}

// A script the app evaluates may call the app's objects: the calls are
// answered while the app waits for the script's value.
TEST_F(WebPageChannelTest, AnEvaluatedScriptCallingTheAppIsAnswered) {
  server_.setPage("/bridge", {"<title>bridge</title>"});
  useView(settings());
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/bridge")); });
  ASSERT_NE(webView_->scriptContext(), nullptr);
  webView_->scriptContext()->setObject("api", {{"twice", [](const std::vector<foundation::Value>& arguments) {
                                                  return foundation::Value(arguments.at(0).intValue() * 2);
                                                }}});
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("api.twice(21) + api.twice(1)"), "44");
}

// A page that calls the app's object each time the app calls it runs on
// for as long as it is shown: what it may have outstanding is bounded, not
// what it sends over its life.
TEST_F(WebPageChannelTest, APageCallingTheAppEachTimeItIsCalledRunsOn) {
  // Far past the largest count the channel bounds (and its unread bytes'
  // worth of calls), so a bound counted over the page's life would end it;
  // each call is a round trip through the page process.
  constexpr int kCalls = 32 * WebPageChannelBounds::kMostUndecidedNavigations;
  server_.setPage("/counter", {"<title>counter</title><script>var count = 0;"
                               "function bump() { count = app.next(count); }</script>"});
  // The app's own script budget: the page's waits for the app's answers
  // are not counted against it.
  useView(settings());
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/counter")); });
  const int process = webView_->pageProcessId();
  ASSERT_GT(process, 0);
  int calls = 0;
  webView_->scriptContext()->setObject("app", {{"next", [&](const std::vector<foundation::Value>& arguments) {
                                                  ++calls;
                                                  return foundation::Value(arguments.at(0).intValue() + 1);
                                                }}});
  for (int i = 0; i < kCalls; ++i) ASSERT_TRUE(webView_->scriptContext()->callFunction("bump"));
  EXPECT_TRUE(supporttest::waitUntil([&] { return calls == kCalls; }, supporttest::kBulkLimit));
  EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("count"), std::to_string(kCalls));
  EXPECT_EQ(webView_->pageProcessId(), process);
  EXPECT_EQ(kill(process, 0), 0);
  EXPECT_TRUE(delegate_->failures.empty());
}

// A page process that spins once its page is shown, with nothing asked of
// it, is ended within a window or two: its page, on screen, is set aside
// and loads afresh at once; spinning again, it shows the notice, and is not
// loaded again until the person asks (a look is not asking). Each end is
// said once in the app's log, under the ended process's marker.
TEST_F(WebPageChannelTest, APageProcessWorkingUnaskedIsEndedReloadedAtOnceThenShowsTheNotice) {
  SlowlyReadAppLog appLog;
  useView(unaskedWork(HostilePageBehaviour::SpinsOnceAnswered, false));
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, 100, 100));
  window->addSubview(webView_);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  ASSERT_EQ(delegate_->finished, 1);
  const int first = webView_->pageProcessId();
  ASSERT_GT(first, 0);
  EXPECT_TRUE(supporttest::waitUntil([&] { return delegate_->started == 2; }, supporttest::kRoundTripLimit));
  EXPECT_EQ(webView_->pageState(), WebPageState::SetAsideWhileReloading) << "on screen, it loads afresh at once";
  EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice), nullptr) << "set aside, not lost";
  EXPECT_TRUE(processEndsWithin(first, supporttest::kRoundTripLimit));

  waitForLoad([] {});
  EXPECT_EQ(delegate_->finished, 2);
  const int second = webView_->pageProcessId();
  EXPECT_NE(second, first);
  EXPECT_TRUE(supporttest::waitUntil([&] { return viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr; },
                                     supporttest::kRoundTripLimit));
  EXPECT_EQ(webView_->pageState(), WebPageState::CannotShow);
  EXPECT_TRUE(processEndsWithin(second, supporttest::kRoundTripLimit));
  webView_->scrollView()->setContentOffset({0, 1});
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(webView_->isLoading()) << "not reloaded in a loop";
  EXPECT_EQ(webView_->pageProcessId(), 0);
  EXPECT_EQ(delegate_->started, 2);

  waitForLoad([&] { webView_->reload(); });
  EXPECT_EQ(delegate_->finished, 3) << "the person asked again";
  const int third = webView_->pageProcessId();
  EXPECT_TRUE(supporttest::waitUntil([&] { return delegate_->started == 4; }, supporttest::kRoundTripLimit))
      << "a page asked for afresh loads afresh at once again";
  EXPECT_TRUE(processEndsWithin(third, supporttest::kRoundTripLimit));
  webView_.reset();
  const std::vector<std::string> said = unaskedWorkLines(appLog.finish());
  ASSERT_EQ(said.size(), 3u);
  for (std::size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].rfind(markOf(std::vector<int>{first, second, third}[i]), 0), 0u) << said[i];
  }
}

// The process started ahead, never asked anything but its warm-up, that
// spins is ended too, said once, and not started again until a load needs
// one.
TEST_F(WebPageChannelTest, ASpareProcessWorkingUnaskedIsEndedAndNotStartedAgainAtOnce) {
  SlowlyReadAppLog appLog;
  useView(unaskedWork(HostilePageBehaviour::SpinsOnceAnswered, true));
  ASSERT_TRUE(supporttest::waitUntil([] { return WebPageSpareProcess::shared().processId() != 0; },
                                     supporttest::kRoundTripLimit));
  const int spare = WebPageSpareProcess::shared().processId();
  EXPECT_TRUE(processEndsWithin(spare, supporttest::kRoundTripLimit));
  EXPECT_TRUE(supporttest::waitUntil([] { return WebPageSpareProcess::shared().processId() == 0; },
                                     supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(WebPageSpareProcess::shared().processId(), 0);
  webView_.reset();
  const std::vector<std::string> said = unaskedWorkLines(appLog.finish());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind(markOf(spare), 0), 0u) << said[0];
}

// A page process that holds each draw it is asked for open, within the
// draw's time ceiling, while two of its threads spin, is ended once the
// draw has taken past its processor ceiling, however soon the view asks
// again; said once in the app's log, under its marker.
TEST_F(WebPageChannelTest, APageProcessSpinningWhileItHoldsEachDrawIsEnded) {
  constexpr int kMostDraws = 8;
  constexpr double kDrawProcessorSeconds = 0.05;
  static_assert(2 * peers::kHostileProgramDrawHoldSeconds > kDrawProcessorSeconds + kUnaskedWindowSeconds *
                                                                                        WebPageCeilings::kDefaultUnaskedCoreShare);
  SlowlyReadAppLog appLog;
  UIWebViewSettings spinning = unaskedWork(HostilePageBehaviour::SpinsWhileDrawing, false);
  spinning.pageCeilings.drawProcessorSeconds = kDrawProcessorSeconds;
  useView(spinning);
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  const int process = webView_->pageProcessId();
  ASSERT_GT(process, 0);
  webView_->layoutIfNeeded();
  // Each draw asked once the one before is answered, as by a view that
  // asks again at once; asking the stand-in's count of draws waits for it.
  for (int draw = 1; draw <= kMostDraws && webView_->pageProcessId() == process; ++draw) {
    webView_->scrollView()->setContentOffset({0, static_cast<double>(draw)});
    webView_->stringByEvaluatingJavaScriptFromString("");
    foundation::RunLoop::main().runUntilIdle();
  }
  EXPECT_TRUE(processEndsWithin(process, supporttest::kRoundTripLimit));
  // The end is said in the log before the view hears it.
  EXPECT_TRUE(supporttest::waitUntil([&] { return webView_->pageProcessId() != process; },
                                     supporttest::kRoundTripLimit));
  webView_.reset();
  const std::vector<std::string> said = unaskedWorkLines(appLog.finish());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind(markOf(process), 0), 0u) << said[0];
}

// With the app's standard error never read (a stopped terminal, a stalled
// journal: its pipe full), a page process that filled its log and spins
// unasked is ended all the same, its view freed and its place in the count
// of page processes too, nothing waiting on the log; once the app's log is
// read again, the end is said there once.
TEST_F(WebPageChannelTest, APageProcessIsEndedWhileTheAppLogIsNotRead) {
  SlowlyReadAppLog appLog(SlowlyReadAppLog::End::Pipe, SlowlyReadAppLog::Reading::Later);
  useView(unaskedWork(HostilePageBehaviour::LogsAndSpinsOnceAnswered, false));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  const int process = webView_->pageProcessId();
  ASSERT_GT(process, 0);
  EXPECT_TRUE(processEndsWithin(process, supporttest::kRoundTripLimit));
  EXPECT_TRUE(supporttest::waitUntil([&] { return webView_->pageProcessId() != process; },
                                     supporttest::kRoundTripLimit));
  webView_.reset();
  EXPECT_TRUE(supporttest::waitUntil([] { return WebPageProcessBudget::shared().liveProcesses() == 0; },
                                     supporttest::kRoundTripLimit))
      << "its place is freed once it has gone and its log pipe is drained";
  appLog.startReading();
  const std::string log = appLog.finish();
  const std::vector<std::string> said = unaskedWorkLines(log);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind(markOf(process), 0), 0u) << said[0];
  EXPECT_NE(log.find(markOf(process) + "lll"), std::string::npos) << "its own log is there too";
}

// A page process that takes its time drawing, but only when asked, is left
// alone however long the draws it is asked for take together.
TEST_F(WebPageChannelTest, APageProcessThatDrawsSlowlyOnlyWhenAskedIsLeftAlone) {
  constexpr int kDraws = 6;
  static_assert(kDraws * peers::kHostileProgramDrawSeconds > 3 * kUnaskedWindowSeconds);
  useView(unaskedWork(HostilePageBehaviour::DrawsSlowly, false));
  waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); });
  const int process = webView_->pageProcessId();
  ASSERT_GT(process, 0);
  webView_->layoutIfNeeded();
  // The stand-in counts the draws it was asked; asking the count waits for
  // the draws asked before it.
  for (int draw = 1; draw <= kDraws; ++draw) {
    if (draw > 1) webView_->scrollView()->setContentOffset({0, static_cast<double>(draw)});
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString(""), std::to_string(draw));
    foundation::RunLoop::main().runUntilIdle();
  }
  EXPECT_EQ(webView_->pageProcessId(), process);
  EXPECT_EQ(webView_->pageState(), WebPageState::Shown);
  EXPECT_EQ(kill(process, 0), 0);
}

// A channel that ends before its first frame, by its own end or by going,
// never starts a process (a frame sent after starts none) and tells at once
// that its process has gone, so the place counted for it is freed.
TEST_F(WebPageChannelTest, AChannelEndedBeforeItsFirstFrameStartsNoProcessAndHasGoneAtOnce) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "destroyed" : "ended");
    auto channel = std::make_unique<WebPageProcess>(WebPageCeilings{});
    bool gone = false;
    channel->whenGone([&] { gone = true; });
    if (destroyed) {
      channel.reset();
    } else {
      channel->end("the view moved on");
      EXPECT_FALSE(channel->start()) << "a process was started";
      channel->send(encodeBridgeAnswer(0, ""));
      EXPECT_EQ(channel->processId(), 0);
    }
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(gone);
    EXPECT_EQ(supporttest::unreapedChildren(), 0);
  }
}

}  // namespace
}  // namespace services
