// The life of a page in a web view, over its states and the events a person
// or a page can cause, through real page processes: the real page program
// and a page program that never answers the load of a held page (as a page
// whose parse reads nothing until it ends). Each row puts a view in a state,
// causes one event, and checks what the view shows, what the delegate
// heard, and the page processes alive by the budget and in fact.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <iterator>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageNetwork.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

using Budget = WebPageProcessBudget;
using State = WebPageState;

constexpr double kViewSide = 100;
constexpr const char* kHeld = "/held";

class WebPageLifeTest : public WebViewFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    server_.setPage("/fine", {"<title>fine</title><p id='x'>fine</p>"});
    server_.setPage("/other", {"<title>other</title><p>other</p>"});
    holdThePage();
  }

  // The real page program, or the one that holds a held page's load.
  bool realProgram() const { return GetParam(); }

  // The held page loads without end: an endless script in the real program,
  // a load never answered in the other.
  void holdThePage() { server_.setPage(kHeld, {"<script>while (true) {}</script>"}); }

  void newView() {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    settings.scriptLimits.timeBudgetSeconds = supporttest::inSeconds(supporttest::kBulkLimit);
    if (!realProgram()) settings.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsHeldPages);
    // The processes counted are the view's own: none started ahead.
    settings.pageProcessAhead = false;
    useView(settings, kViewSide);
    window_->addSubview(webView_);
  }

  // Waits until the view's load is in its page process.
  void waitForLoadInProcess(int besides = 0) {
    ASSERT_TRUE(
        supporttest::waitUntil([&] { return webView_->pageProcessId() != 0 && webView_->pageProcessId() != besides; },
                               supporttest::kRoundTripLimit));
  }
  void loadThePage(const std::string& host = "localhost") {
    waitForLoad([&] { webView_->loadRequest(at(host, "/fine")); });
    ASSERT_EQ(webView_->pageState(), State::Shown);
  }
  void loadTheHeldPage() {
    const int shown = webView_->pageProcessId();
    webView_->loadRequest(at("localhost", kHeld));
    waitForLoadInProcess(shown);
  }
  // Leaves the window for longer than a hidden view keeps its processes.
  void setAside() {
    webView_->removeFromSuperview();
    env_.advance(Budget::kHiddenProcessSeconds);
  }
  void comeBack() { window_->addSubview(webView_); }
  void kill(int pid) {
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
  }
  // Serves the main queue until `done`, or the limit.
  static void until(const std::function<bool()>& done) {
    EXPECT_TRUE(supporttest::waitUntil(done, supporttest::kRoundTripLimit));
  }

  std::shared_ptr<uikit::UIWindow> window_ =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
  int shownProcess_ = 0;
  int loadProcess_ = 0;
};

// A view whose page in a page process shows pictures that take long to come.
class WebPagePicturesTest : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    ASSERT_TRUE(pictures_.start());
  }
  void newView() {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.pictureTimeoutSeconds = supporttest::inSeconds(supporttest::kBulkLimit);
    useView(settings, kViewSide);
    delegate_->finished = 0;
  }
  // The fetches the pictures' server was asked for, of `count` pictures.
  int fetchesAsked(int count) const {
    int asked = 0;
    for (int i = 0; i < count; ++i) asked += pictures_.requestCount("p" + std::to_string(i) + ".png");
    return asked;
  }

  peers::PictureServer pictures_;
};

// What a row expects once its event is done.
struct Outcome {
  State state;
  bool notice;
  // What the delegate heard after the event began.
  int started;
  int finished;
  int failures;
  // The page processes alive, by the budget and in fact.
  int processes;
  // The page shown before the event is still shown, by its own process.
  bool keepsTheShownPage = false;
};

struct Row {
  const char* name;
  std::function<void()> setUp;
  std::function<void()> event;
  Outcome outcome;
};

TEST_P(WebPageLifeTest, EveryEventInEveryStateEndsAsItShould) {
  const auto noPage = [] {};
  const auto loading = [&] {
    loadTheHeldPage();
    loadProcess_ = webView_->pageProcessId();
  };
  const auto shown = [&] {
    loadThePage();
    shownProcess_ = webView_->pageProcessId();
  };
  const auto shownTwice = [&] {
    loadThePage();
    waitForLoad([&] { webView_->loadRequest(at("localhost", "/other")); });
  };
  const auto shownWhileLoading = [&] {
    shown();
    loading();
  };
  const auto setAsideState = [&] {
    shown();
    setAside();
  };
  const auto cannotShow = [&] {
    shown();
    kill(shownProcess_);
    until([&] { return webView_->pageState() == State::CannotShow; });
  };
  const auto load = [&](const std::string& host) {
    return [&, host] { waitForLoad([&] { webView_->loadRequest(at(host, "/fine")); }); };
  };
  const auto stop = [&] { webView_->stopLoading(); };
  const auto ceiling = [&] { env_.advance(WebPageCeilings::kDefaultLoadSeconds); };
  const auto loadProcessDies = [&] {
    kill(loadProcess_);
    until([&] { return !webView_->isLoading(); });
  };
  const auto shownProcessDies = [&] {
    kill(shownProcess_);
    until([&] { return webView_->scriptContext() == nullptr; });
  };
  // Out of the window past the delay, then back: what it showed or loaded
  // loads afresh.
  const auto hiddenThenBack = [&] {
    setAside();
    comeBack();
    waitForLoadInProcess();
  };
  const auto back = [&] { waitForLoad([&] { comeBack(); }); };
  using S = State;
  const Row rows[] = {
      {"no page: load", noPage, load("localhost"), {S::Shown, false, 1, 1, 0, 1}},
      {"no page: stop", noPage, stop, {S::NoPage, false, 0, 0, 0, 0}},
      {"loading: stop", loading, stop, {S::NoPage, false, 0, 0, 0, 0}},
      {"loading: ceiling", loading, ceiling, {S::CannotShow, true, 0, 0, 1, 0}},
      {"loading: its process dies", loading, loadProcessDies, {S::CannotShow, true, 0, 0, 1, 0}},
      {"loading: hidden past the delay, back", loading, hiddenThenBack, {S::Loading, false, 1, 0, 1, 1}},
      {"loading: another site", loading, load("127.0.0.1"), {S::Shown, false, 1, 1, 0, 1}},
      {"shown: stop", shown, stop, {S::Shown, false, 0, 0, 0, 1, true}},
      {"shown: the same site", shown, load("localhost"), {S::Shown, false, 1, 1, 0, 1}},
      {"shown: a section link",
       shown,
       [&] { webView_->loadRequest(at("localhost", "/fine#x")); },
       {S::Shown, false, 0, 0, 0, 1, true}},
      {"shown: back", shownTwice, [&] { waitForLoad([&] { webView_->goBack(); }); }, {S::Shown, false, 1, 1, 0, 1}},
      {"shown: its process dies", shown, shownProcessDies, {S::CannotShow, true, 0, 0, 1, 0}},
      {"shown: hidden past the delay, back",
       shown,
       [&] {
         setAside();
         back();
       },
       {S::Shown, false, 1, 1, 0, 1}},
      {"shown while loading: stop", shownWhileLoading, stop, {S::Shown, false, 0, 0, 0, 1, true}},
      {"shown while loading: ceiling", shownWhileLoading, ceiling, {S::Shown, false, 0, 0, 1, 1, true}},
      {"shown while loading: the load's process dies",
       shownWhileLoading,
       loadProcessDies,
       {S::Shown, false, 0, 0, 1, 1, true}},
      {"shown while loading: the shown page's process dies",
       shownWhileLoading,
       shownProcessDies,
       {S::Loading, true, 0, 0, 0, 1}},
      {"shown while loading: reload",
       shownWhileLoading,
       [&] { waitForLoad([&] { webView_->reload(); }); },
       {S::Shown, false, 1, 1, 0, 1}},
      {"shown while loading: another site", shownWhileLoading, load("127.0.0.1"), {S::Shown, false, 1, 1, 0, 1}},
      {"shown while loading: hidden past the delay, back",
       shownWhileLoading,
       hiddenThenBack,
       {S::Loading, false, 1, 0, 1, 1}},
      {"set aside: back", setAsideState, back, {S::Shown, false, 1, 1, 0, 1}},
      {"set aside: load", setAsideState, load("127.0.0.1"), {S::Shown, false, 1, 1, 0, 1}},
      {"cannot show: load", cannotShow, load("localhost"), {S::Shown, false, 1, 1, 0, 1}},
      {"cannot show: stop", cannotShow, stop, {S::CannotShow, true, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    until([] { return supporttest::runningChildren() == 0; });
    newView();
    row.setUp();
    const int started = delegate_->started;
    const int finished = delegate_->finished;
    const int failures = static_cast<int>(delegate_->failures.size());
    row.event();
    foundation::RunLoop::main().runUntilIdle();
    const Outcome& expected = row.outcome;
    EXPECT_EQ(webView_->pageState(), expected.state);
    EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr, expected.notice);
    EXPECT_EQ(delegate_->started - started, expected.started);
    EXPECT_EQ(delegate_->finished - finished, expected.finished);
    EXPECT_EQ(static_cast<int>(delegate_->failures.size()) - failures, expected.failures);
    until([&] { return supporttest::runningChildren() == expected.processes; });
    EXPECT_EQ(Budget::shared().liveProcesses(), expected.processes);
    if (expected.keepsTheShownPage) {
      EXPECT_EQ(webView_->pageProcessId(), shownProcess_);
      EXPECT_NE(webView_->stringByEvaluatingJavaScriptFromString("1"), "");
    }
    webView_->removeFromSuperview();
    webView_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(PagePrograms, WebPageLifeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RealProgram" : "ProgramHoldingItsLoads";
                         });

// Everything a load started ends with it: a page's pictures still on their
// way stop when its load is stopped, before or after the load's ceiling
// (until then the late ones are still fetched), or when the page is left,
// and none starts after.
TEST_F(WebPagePicturesTest, APagesPictureFetchesEndWithItsLoadOrThePage) {
  constexpr int kPictures = 64;
  std::string page = "<title>pictures</title>";
  for (int i = 0; i < kPictures; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    pictures_.addPicture(name, "x", "image/png");
    pictures_.setDelayMs(name, supporttest::inMilliseconds(supporttest::kBulkLimit));
    page += "<img src='" + pictures_.url(name) + "'>";
  }
  server_.setPage("/pictures", {page});
  server_.setPage("/fine", {"<title>fine</title>"});
  auto& network = WebPageNetwork::session();
  struct Case {
    const char* name;
    std::function<void()> before;  // once the page is shown, its pictures on their way
    std::function<void()> end;
  };
  const Case cases[] = {
      {"stopped", [] {}, [&] { webView_->stopLoading(); }},
      {"stopped after the ceiling",
       [&] {
         env_.advance(WebPageCeilings::kDefaultLoadSeconds);
         EXPECT_EQ(delegate_->finished, 1);
         EXPECT_GT(network.runningCount(), 0u) << "late pictures still come";
       },
       [&] { webView_->stopLoading(); }},
      {"left", [] {}, [&] { waitForLoad([&] { webView_->loadRequest(at("localhost", "/fine")); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newView();
    webView_->loadRequest(at("localhost", "/pictures"));
    ASSERT_TRUE(
        supporttest::waitUntil([&] { return webView_->pageTitle() == "pictures" && network.runningCount() > 0; },
                               supporttest::kRoundTripLimit));
    c.before();
    c.end();
    EXPECT_TRUE(network.waitUntilIdle(supporttest::kRoundTripLimit)) << "every fetch ended";
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(network.runningCount(), 0u) << "and none started after";
  }
  // A few at a time while each page was shown, none after.
  EXPECT_LE(fetchesAsked(kPictures), UIWebView::kPicturesAtOnce * static_cast<int>(std::size(cases)));
}

}  // namespace
}  // namespace services
