// The life of a page in a web view, as its table (WebPageLife) writes it:
// every cell on the life alone; every cell a person or a page can cause
// through a real view in a window and real page processes (the real page
// program, and one that never answers the load of a held page where a
// process matters), against what the life's own model says; the same
// notice for every first load that fails; and a seeded walk of views
// through random events, checking what must always hold.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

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
    server_.setPage("/fine", {"<title>fine</title><a href='/other'>other</a><div style='height:400px'></div>"
                              "<p id='x'>fine</p>"});
    server_.setPage("/other", {"<title>other</title><p>other</p>"});
    holdThePage();
    // A page whose picture comes only after the load's ceiling.
    ASSERT_TRUE(pictures_.start());
    pictures_.addPicture("p.png", "x", "image/png");
    pictures_.setDelayMs("p.png", supporttest::inMilliseconds(supporttest::kBulkLimit));
    server_.setPage("/pictured", {"<title>pictured</title><a href='/other'>other</a><img src='" +
                                  pictures_.url("p.png") + "'>"});
  }
  // An address whose port refuses the connection.
  static std::string refusedAddress() { return "https://127.0.0.1:1/fine"; }
  // The links a person, the console or accessibility can reach.
  int visibleLinks() const { return countReachable(webView_, "other"); }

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
  peers::PictureServer pictures_;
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

using Kind = WebPageEvent::Kind;
using Events = std::vector<Kind>;

// The events from no page that bring the life to each state, in the order
// of the states.
const std::array<Events, kWebPageStates>& pathsToStates() {
  using K = Kind;
  static const std::array<Events, kWebPageStates> paths{{
      {},
      {K::Start},
      {K::Start, K::Sent, K::LaidOut},
      {K::Start, K::Sent, K::LaidOut, K::Pictured},
      {K::Start, K::Sent, K::LaidOut, K::Pictured, K::Start},
      {K::Start, K::Sent, K::LaidOut, K::Pictured, K::ShownGivenUp},
      {K::Start, K::Sent, K::LaidOut, K::Pictured, K::ShownGivenUp, K::Start},
      {K::Start, K::LoadFailed},
      {K::Start, K::LoadFailed, K::Start},
  }};
  return paths;
}

// The life alone, as the view would be led by it: a page set aside that
// loads afresh starts a load. Counts what the delegate would hear.
class LifeModel {
 public:
  LifeModel()
      : life_(WebPageCeilings::kDefaultLoadSeconds, [this](std::uint32_t steps, const WebPageEvent&) {
          performed.push_back(steps);
          failures += (steps & kFail) ? 1 : 0;
          finished += (steps & kFinish) ? 1 : 0;
          if (steps & kReload) handle(Kind::Start);
        }) {}
  void handle(Kind kind) {
    started += kind == Kind::Start ? 1 : 0;
    life_.handle({kind, "why", {"https://localhost/fine", -1, uikit::CGPoint{}}});
  }
  void follow(const Events& events) {
    for (const Kind kind : events) handle(kind);
  }
  // The events a load of the ordinary page causes, once it is fetched.
  void loadsThePage() { follow({Kind::Sent, Kind::LaidOut, Kind::Pictured}); }
  const WebPageLife& life() const { return life_; }

  std::vector<std::uint32_t> performed;  // the steps of every cell, in order
  int started = 0;
  int finished = 0;
  int failures = 0;

 private:
  WebPageLife life_;
};

bool hasLoad(State state) {
  return state == State::Loading || state == State::ShownWhileLoading || state == State::SetAsideWhileLoading ||
         state == State::CannotShowWhileLoading;
}
bool pageShown(State state) {
  return state == State::Finishing || state == State::Shown || state == State::ShownWhileLoading;
}

std::string rowName(const WebPageCell& cell) {
  return std::to_string(static_cast<int>(cell.state)) + " x " + std::to_string(static_cast<int>(cell.event)) + ": " +
         cell.why;
}

// Every cell of the table, one row each, on the life alone: the path to its
// state reaches it, and the event moves to the cell's next state with the
// cell's steps; a page set aside remembers the page that went.
TEST(WebPageLifeTableTest, EveryCellOfTheTableIsWhatTheLifeDoes) {
  supporttest::TestEnvironment env;  // the ceiling's clock
  for (const WebPageCell& cell : WebPageLife::table()) {
    SCOPED_TRACE(rowName(cell));
    LifeModel model;
    model.follow(pathsToStates()[static_cast<std::size_t>(cell.state)]);
    ASSERT_EQ(model.life().state(), cell.state);
    const std::size_t before = model.performed.size();
    model.handle(cell.event);
    ASSERT_GT(model.performed.size(), before);
    EXPECT_EQ(model.performed[before], cell.steps);
    // A reload starts a load of the page set aside at once.
    EXPECT_EQ(model.life().state(), (cell.steps & kReload) ? WebPageLife::cell(cell.next, Kind::Start).next : cell.next);
    if (cell.steps & (kSetAside | kReload)) EXPECT_EQ(model.life().setAsideTarget().url, "https://localhost/fine");
    // Only the page shown is drawn and reached by its section links; a
    // request to draw anything else ends, so the view may ask again.
    if (cell.event == Kind::DrawAsked) {
      EXPECT_EQ((cell.steps & kDraw) != 0, pageShown(cell.state));
      EXPECT_EQ((cell.steps & kEndDraw) != 0, !pageShown(cell.state));
    }
    if (cell.event == Kind::SectionLink) EXPECT_EQ((cell.steps & kScrollWithin) != 0, pageShown(cell.state));
  }
}

// The notice only where no page can be shown, and a page shown or set
// aside is never lost to its load's failure, stop or ceiling.
TEST(WebPageLifeTableTest, ALoadsEndNeverTakesThePageShownOrSetAside) {
  for (const WebPageCell& cell : WebPageLife::table()) {
    SCOPED_TRACE(rowName(cell));
    const bool loadEnds = cell.event == Kind::LoadFailed || cell.event == Kind::Stop || cell.event == Kind::Ceiling;
    if (loadEnds) EXPECT_FALSE(cell.steps & kEndShown);
    if (loadEnds && (cell.state == State::SetAside || cell.state == State::SetAsideWhileLoading)) {
      EXPECT_EQ(cell.next, State::SetAside);
    }
    const auto notice = [](State state) { return state == State::CannotShow || state == State::CannotShowWhileLoading; };
    if (cell.steps & kShowNotice) EXPECT_TRUE(notice(cell.next));
    if (notice(cell.next) && !notice(cell.state)) EXPECT_TRUE(cell.steps & kShowNotice);
  }
}

// A real cause of an event: what it does to the view (serving the main
// queue until it is done) and the events it causes, for the model. A cause
// that cannot cause just that event in a state (a page laid out while
// nothing loads) leaves the cell to the table's own test.
struct Cause {
  std::function<bool(State)> causes;
  std::function<void(LifeModel&)> go;
};


// Every cell a person or a page can cause, one row each, generated from the
// table through a real view in a window: the view ends in the state the
// life's model ends in, shows the notice only in the states of the notice,
// lets nothing be touched but a page shown, and the delegate hears what the
// model says it does; no page process outlives what holds it.
TEST_P(WebPageLifeTest, EveryCellAPersonOrAPageCanCauseIsWhatTheViewDoes) {
  const auto held = [&](LifeModel& model) {
    const int before = webView_->pageProcessId();
    webView_->loadRequest(at("localhost", kHeld));
    waitForLoadInProcess(before);
    loadProcess_ = webView_->pageProcessId();
    model.follow({Kind::Start, Kind::Sent});
  };
  const auto loadsThePage = [&](LifeModel& model, const std::string& path, Events before) {
    waitForLoad([&] { webView_->loadRequest(at("localhost", path)); });
    model.follow(before);
    model.handle(Kind::Start);
    model.loadsThePage();
  };
  const auto hiddenPastTheDelay = [&](LifeModel& model, Events given) {
    setAside();
    given.insert(given.begin(), Kind::Hide);
    model.follow(given);
  };
  const auto reloadsWhenAsked = [&](LifeModel& model, const std::function<void()>& ask, Events events) {
    const State before = webView_->pageState();
    if (before == State::SetAside) {
      waitForLoad(ask);
    } else {
      ask();
    }
    model.follow(events);
    if (before == State::SetAside) model.loadsThePage();
  };
  const Cause causes[kWebPageEvents] = {
      {[](State) { return true; }, held},
      {[](State) { return false; }, {}},
      {[](State) { return false; }, {}},
      {[](State) { return false; }, {}},
      {[](State) { return true; },
       [&](LifeModel& model) {
         env_.advance(WebPageCeilings::kDefaultLoadSeconds);
         model.handle(Kind::Ceiling);
       }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->stopLoading();
         model.handle(Kind::Stop);
       }},
      {hasLoad,
       [&](LifeModel& model) {
         kill(loadProcess_);
         until([&] { return !hasLoad(webView_->pageState()); });
         model.handle(Kind::LoadFailed);
       }},
      {pageShown,
       [&](LifeModel& model) {
         kill(shownProcess_);
         until([&] { return webView_->scriptContext() == nullptr; });
         model.handle(Kind::ShownEnded);
       }},
      {[](State s) { return s == State::Loading || s == State::SetAsideWhileLoading || s == State::CannotShowWhileLoading; },
       [&](LifeModel& model) { hiddenPastTheDelay(model, {Kind::LoadGivenUp}); }},
      {[](State s) { return s == State::Finishing || s == State::Shown; },
       [&](LifeModel& model) { hiddenPastTheDelay(model, {Kind::ShownGivenUp}); }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->removeFromSuperview();
         model.handle(Kind::Hide);
       }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->removeFromSuperview();
         reloadsWhenAsked(model, [&] { comeBack(); }, {Kind::Hide, Kind::Back});
       }},
      {[](State s) { return pageShown(s) || s == State::SetAside || s == State::SetAsideWhileLoading; },
       [&](LifeModel& model) {
         reloadsWhenAsked(model, [&] { webView_->scrollView()->setContentOffset({0, kViewSide}); },
                          {Kind::DrawAsked});
       }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         if (pageShown(webView_->pageState())) {
           webView_->loadRequest(webView_->currentURL() + "#x");
           model.handle(Kind::SectionLink);
         } else {
           loadsThePage(model, "/fine#x", {Kind::SectionLink});
         }
       }},
  };
  // How a real view reaches each state, in the order of the states.
  const std::function<void()> reach[kWebPageStates] = {
      [] {},
      [&] { loadTheHeldPage(); },
      [&] {
        webView_->loadRequest(at("localhost", "/pictured"));
        until([&] { return webView_->pageState() == State::Finishing; });
        shownProcess_ = webView_->pageProcessId();
      },
      [&] {
        loadThePage();
        shownProcess_ = webView_->pageProcessId();
      },
      [&] {
        loadThePage();
        shownProcess_ = webView_->pageProcessId();
        loadTheHeldPage();
      },
      // Set aside in its window: its reload stopped.
      [&] {
        loadThePage();
        setAside();
        comeBack();
        webView_->stopLoading();
      },
      [&] {
        loadThePage();
        setAside();
        comeBack();
        webView_->stopLoading();
        loadTheHeldPage();
      },
      [&] { waitForLoad([&] { webView_->loadRequest(refusedAddress()); }); },
      [&] {
        waitForLoad([&] { webView_->loadRequest(refusedAddress()); });
        loadTheHeldPage();
      },
  };
  int rows = 0;
  for (const WebPageCell& cell : WebPageLife::table()) {
    const Cause& cause = causes[static_cast<std::size_t>(cell.event)];
    // The page program holding its loads stands in where a process matters.
    const bool processMatters = cell.event == Kind::LoadFailed || cell.event == Kind::ShownEnded ||
                                cell.event == Kind::LoadGivenUp || cell.event == Kind::ShownGivenUp;
    // It draws no pictures: its pages never wait for them.
    const bool reachable = realProgram() || cell.state != State::Finishing;
    if (!cause.causes(cell.state) || !reachable || (!realProgram() && !processMatters)) continue;
    SCOPED_TRACE(rowName(cell));
    ++rows;
    until([] { return supporttest::runningChildren() == 0; });
    newView();
    loadProcess_ = shownProcess_ = 0;
    reach[static_cast<std::size_t>(cell.state)]();
    if (hasLoad(cell.state)) loadProcess_ = webView_->pageProcessId();
    foundation::RunLoop::main().runUntilIdle();
    ASSERT_EQ(webView_->pageState(), cell.state);
    LifeModel model;
    model.follow(pathsToStates()[static_cast<std::size_t>(cell.state)]);
    const int started = delegate_->started;
    const int finished = delegate_->finished;
    const int failures = static_cast<int>(delegate_->failures.size());
    const LifeModel before = model;
    cause.go(model);
    foundation::RunLoop::main().runUntilIdle();
    const State state = model.life().state();
    EXPECT_EQ(webView_->pageState(), state);
    EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr,
              state == State::CannotShow || state == State::CannotShowWhileLoading);
    EXPECT_EQ(delegate_->started - started, model.started - before.started);
    EXPECT_EQ(delegate_->finished - finished, model.finished - before.finished);
    EXPECT_EQ(static_cast<int>(delegate_->failures.size()) - failures, model.failures - before.failures);
    if (!pageShown(state)) EXPECT_EQ(visibleLinks(), 0) << "nothing to touch";
    // The program holding its loads shows pages without links.
    if (pageShown(state) && webView_->window() && realProgram()) {
      until([&] { return visibleLinks() == 1; });  // once drawn
      EXPECT_NE(webView_->stringByEvaluatingJavaScriptFromString("1"), "");
    }
    webView_->removeFromSuperview();
    webView_.reset();
    until([&] { return supporttest::runningChildren() == 0 && Budget::shared().liveProcesses() == 0; });
  }
  EXPECT_GT(rows, 0);
}

// A first load that fails shows the notice at once, in the app's language,
// whatever the failure, and whether or not its view was laid out yet: the
// notice takes the view's width once it is.
TEST_P(WebPageLifeTest, EveryFirstLoadThatFailsShowsTheSameNotice) {
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"a refused port", [&] { webView_->loadRequest(refusedAddress()); }},
      {"a host that does not resolve", [&] { webView_->loadRequest("https://nowhere.invalid/fine"); }},
      {"the ceiling",
       [&] {
         loadTheHeldPage();
         env_.advance(WebPageCeilings::kDefaultLoadSeconds);
       }},
      {"its process killed",
       [&] {
         loadTheHeldPage();
         kill(webView_->pageProcessId());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    if (!realProgram()) settings.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsHeldPages);
    webView_ = std::make_shared<UIWebView>(settings);
    webView_->setDelegate(delegate_);
    const std::size_t failures = delegate_->failures.size();
    c.fail();
    until([&] { return delegate_->failures.size() > failures; });
    EXPECT_EQ(webView_->pageState(), State::CannotShow);
    webView_->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(webView_);
    webView_->layoutIfNeeded();
    webView_->scrollView()->layoutIfNeeded();
    const uikit::UIViewPtr notice = viewShowing(webView_, WebPageView::kCannotShowNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->frame().size.width, kViewSide);
    webView_->removeFromSuperview();
    webView_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(PagePrograms, WebPageLifeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RealProgram" : "ProgramHoldingItsLoads";
                         });

// A seeded walk of a few web views in one window through random events a
// person, a page and the app cause: loads that finish, fail, hang or whose
// process is killed, stops, reloads, section links, hides and shows,
// scrolls that draw, kills of pages shown, the clock past a load's ceiling
// or a hidden view's delay, and budget pressure from views loading beside
// them. After each event what must always hold is checked. A failure names
// its seed and event: TL_WEBPAGE_WALK_SEED replays one seed;
// TL_WEBPAGE_WALK_SEEDS and TL_WEBPAGE_WALK_EVENTS set a longer walk.
class WebPageWalkTest : public WebViewFixture {
 protected:
  static constexpr int kViews = 4;
  static constexpr int kSeeds = 2;
  static constexpr int kEvents = 250;

  void SetUp() override {
    WebViewFixture::SetUp();
    server_.setPage("/fine", {"<title>fine</title><a href='/other'>other</a><div style='height:400px'></div>"
                              "<p id='x'>fine</p>"});
    server_.setPage("/other", {"<title>other</title><a href='/fine'>other</a><p>other</p>"});
    server_.setPage(kHeld, {"<script>while (true) {}</script>"});
  }

  static int setting(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : otherwise;
  }

  std::shared_ptr<UIWebView> newView() {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    auto view = std::make_shared<UIWebView>(settings);
    view->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(view);
    return view;
  }

  // What must hold after every event.
  void checkInvariants(const std::vector<std::shared_ptr<UIWebView>>& views) {
    EXPECT_LE(Budget::shared().liveProcesses(), Budget::kMostLiveProcesses);
    for (const auto& view : views) {
      const State state = view->pageState();
      const bool notice = viewShowing(view, WebPageView::kCannotShowNotice) != nullptr;
      EXPECT_EQ(notice, state == State::CannotShow || state == State::CannotShowWhileLoading);
      // No view blank without the loading sign or the notice, but for one
      // that never loaded, or a page set aside, whose next look loads it.
      if (!pageShown(state)) {
        EXPECT_TRUE(view->isLoading() || notice || state == State::NoPage || state == State::SetAside)
            << static_cast<int>(state);
        EXPECT_EQ(countReachable(view, "other"), 0) << "nothing to touch where nothing is drawn";
      }
    }
  }

  void walk(std::uint32_t seed, int events) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::shared_ptr<UIWebView>> views;
    for (int i = 0; i < kViews; ++i) views.push_back(newView());
    std::vector<std::shared_ptr<UIWebView>> pressure;
    std::map<const UIWebView*, bool> holds;
    int pagesShown = 0;  // the walk is worth as much as the pages it shows
    const std::string hosts[] = {"localhost", "127.0.0.1"};
    for (int event = 0; event < events; ++event) {
      SCOPED_TRACE("event " + std::to_string(event));
      const auto& view = views[random() % views.size()];
      const std::string host = hosts[random() % 2];
      const State before = view->pageState();
      const bool shownBefore = pageShown(before);
      bool loadEnds = false;  // the event may end a load, never the page shown
      const std::uint32_t kind = random() % 16;
      // Whether the view's load is the held one, which never ends by itself.
      if (kind <= 3 || kind == 11 || kind == 12 || kind == 13) holds[view.get()] = kind == 2;
      switch (kind) {
        case 0:
        case 1:
          view->loadRequest(at(host, "/fine"));
          break;
        case 2:
          view->loadRequest(at(host, kHeld));
          break;
        case 3:
          view->loadRequest("https://127.0.0.1:1/fine");
          loadEnds = true;
          break;
        case 4:
          view->stopLoading();
          loadEnds = true;
          break;
        case 5:
          view->removeFromSuperview();
          break;
        case 6:
          window_->addSubview(view);
          break;
        case 7:
          view->scrollView()->setContentOffset({0, static_cast<double>(random() % 300)});
          break;
        case 8:
          // The page shown's process killed: the walk goes on once the view
          // heard of it.
          if (shownBefore && !view->isLoading() && view->pageProcessId() > 0) {
            ::kill(view->pageProcessId(), SIGKILL);
            supporttest::waitUntil([&] { return !pageShown(view->pageState()); }, supporttest::kRoundTripLimit);
          }
          break;
        case 9:
          // Past a load's ceiling, and a drawing's: a page shown whose
          // process is busy drawing meanwhile ends with it.
          env_.advance(WebPageCeilings::kDefaultLoadSeconds);
          break;
        case 10:
          env_.advance(Budget::kHiddenProcessSeconds);
          break;
        case 11:
          view->loadRequest(view->currentURL().empty() ? at(host, "/fine#x") : view->currentURL() + "#x");
          break;
        case 12:
          view->reload();
          break;
        case 13:
          view->goBack();
          break;
        case 14:
          // Budget pressure: another view loads beside them, or one goes.
          if (pressure.size() < 3 && random() % 2 == 0) {
            pressure.push_back(newView());
            pressure.back()->loadRequest(at(host, "/fine"));
          } else if (!pressure.empty()) {
            pressure.front()->removeFromSuperview();
            pressure.erase(pressure.begin());
          }
          break;
        default:
          // Time for the pages to come.
          supporttest::waitUntil(
              [&] {
                return std::none_of(views.begin(), views.end(), [&](const auto& v) {
                  return v->isLoading() && v->pageState() != State::Finishing && !holds[v.get()];
                });
              },
              supporttest::kLocalEventLimit);
      }
      foundation::RunLoop::main().runUntilIdle();
      if (loadEnds && shownBefore) {
        EXPECT_TRUE(pageShown(view->pageState()) || view->pageState() == State::SetAside ||
                    view->pageState() == State::SetAsideWhileLoading)
            << "a load's end took the page shown";
      }
      checkInvariants(views);
      pagesShown += pageShown(view->pageState()) ? 1 : 0;
      // A page set aside in a window loads again when looked at.
      if (view->window() && view->pageState() == State::SetAside) {
        view->scrollView()->setContentOffset({0, static_cast<double>(random() % 300 + 1)});
        foundation::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(view->isLoading() || view->pageState() != State::SetAside) << "looked at, it loads";
      }
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(pagesShown, events / 10);
    for (const auto& view : views) view->removeFromSuperview();
    for (const auto& view : pressure) view->removeFromSuperview();
    views.clear();
    pressure.clear();
    EXPECT_TRUE(supporttest::waitUntil([] { return supporttest::runningChildren() == 0; }, supporttest::kRoundTripLimit));
    EXPECT_EQ(Budget::shared().liveProcesses(), 0);
  }

  std::shared_ptr<uikit::UIWindow> window_ =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
};

TEST_F(WebPageWalkTest, RandomEventsKeepWhatMustAlwaysHold) {
  const int events = setting("TL_WEBPAGE_WALK_EVENTS", kEvents);
  if (const int seed = setting("TL_WEBPAGE_WALK_SEED", 0)) return walk(static_cast<std::uint32_t>(seed), events);
  const int seeds = setting("TL_WEBPAGE_WALK_SEEDS", kSeeds);
  for (int seed = 1; seed <= seeds && !HasFailure(); ++seed) walk(static_cast<std::uint32_t>(seed), events);
}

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
