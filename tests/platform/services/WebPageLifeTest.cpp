// The life of a page in a web view, as its table (WebPageLife) writes it:
// every cell on the life alone; every cell a person or a page can cause
// through a real view in a window and real page processes (one that never
// answers the load of a held page wherever it can lead the cell, and the
// real page program where only it can and once for each event), against
// what the life's own model says, the delegate's calls included; the same
// notice for every first load that fails; the cells that decide what a
// person sees once a load ends, each a named case stating that screen by
// hand. And against rules stated apart from the table (WebPageLifeRules.h):
// the life alone through random events in every state, and a seeded walk
// of views that replays from its seed.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/webpages/HostilePageProgram.h"
#include "tests/platform/services/WebPageLifeRules.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/Wait.h"

namespace services {
namespace {

using Budget = WebPageProcessBudget;
using State = WebPageState;

constexpr double kViewSide = 100;
constexpr const char* kHeld = "/held";
constexpr const char* kFinePage =
    "<title>fine</title><a href='/other'>other</a><div style='height:400px'></div><p id='x'>fine</p>";
constexpr const char* kEndlessPage = "<script>while (true) {}</script>";

class WebPageLifeTest : public WebViewFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    server_.setPage("/fine", {kFinePage});
    server_.setPage("/other", {"<title>other</title><p>other</p>"});
    holdThePage();
  }
  // An address whose port refuses the connection.
  static std::string refusedAddress() { return "https://127.0.0.1:1/fine"; }
  // The links a person, the console or accessibility can reach.
  int visibleLinks() const { return countReachable(webView_, "other"); }

  // The real page program, or the one that holds a held page's load.
  bool realProgram() const { return GetParam(); }

  // The held page loads without end: an endless script in the real program,
  // a load never answered in the other.
  void holdThePage() { server_.setPage(kHeld, {kEndlessPage}); }
  // The page set aside loads afresh on screen and holds that load (in the
  // real program: the page loops now), which runs on in its process.
  void reloadTheSetAsidePageHeld() {
    loadThePage();
    setAside();
    server_.setPage("/fine", {kEndlessPage});
    comeBack();
    waitForLoadInProcess();
    server_.setPage("/fine", {kFinePage});
  }

  void newView() {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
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
      {K::Start, K::Sent, K::LaidOut, K::Start},
      {K::Start, K::Sent, K::LaidOut, K::ShownGivenUp, K::Back, K::Stop},
      {K::Start, K::Sent, K::LaidOut, K::ShownGivenUp, K::Back, K::Stop, K::Start},
      {K::Start, K::Sent, K::LaidOut, K::ShownGivenUp, K::Back},
      {K::Start, K::LoadFailed},
      {K::Start, K::LoadFailed, K::Start},
  }};
  return paths;
}

// The life alone, as the view would be led by it: a page set aside that
// loads afresh in its window starts a load. Counts what the delegate would
// hear.
class LifeModel {
 public:
  LifeModel()
      : life_(WebPageCeilings::kDefaultLoadSeconds, [this](std::uint32_t steps, const WebPageEvent&) {
          performed.push_back(steps);
          failures += (steps & kFail) ? 1 : 0;
          cancelled += (steps & kCancel) ? 1 : 0;
          finished += (steps & kFinish) ? 1 : 0;
          if (steps & (kShowLoad | kSetAside)) notice = false;
          if (steps & kShowNotice) notice = true;
          if ((steps & kReload) && inWindow) handle(Kind::Reload);
        }) {}
  void handle(Kind kind) {
    started += (kind == Kind::Start || kind == Kind::Reload) ? 1 : 0;
    if (kind == Kind::Hide || kind == Kind::Back) inWindow = kind == Kind::Back;
    life_.handle({kind, "why", {"https://localhost/fine", -1, uikit::CGPoint{}}});
  }
  void follow(const Events& events) {
    for (const Kind kind : events) handle(kind);
  }
  // The events a load of the ordinary page causes, once it is fetched.
  void loadsThePage() { follow({Kind::Sent, Kind::LaidOut}); }
  const WebPageLife& life() const { return life_; }

  std::vector<std::uint32_t> performed;  // the steps of every cell, in order
  int started = 0;
  int finished = 0;
  int failures = 0;   // for the event's reason
  int cancelled = 0;  // as cancelled
  bool notice = false;
  bool inWindow = true;

 private:
  WebPageLife life_;
};

bool hasLoad(State state) {
  return state == State::Loading || state == State::ShownWhileLoading || state == State::SetAsideWhileLoading ||
         state == State::SetAsideWhileReloading || state == State::CannotShowWhileLoading;
}
bool pageShown(State state) {
  return state == State::Shown || state == State::ShownWhileLoading;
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
    EXPECT_EQ(model.life().state(),
              (cell.steps & kReload) ? WebPageLife::cell(cell.next, Kind::Reload).next : cell.next);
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

// The life alone, as a view carries out its steps, seen from outside: what
// it shows, what its delegate hears, and the page set aside; checked after
// every event against the rules stated apart from the table
// (WebPageLifeRules.h), never against the table.
class LifeUnderRules {
 public:
  LifeUnderRules()
      : life_(WebPageCeilings::kDefaultLoadSeconds,
              [this](std::uint32_t steps, const WebPageEvent&) { perform(steps); }) {}

  // Whether the world can cause `kind` now: the budget takes a process only
  // from a view out of its window, or a view's page shown for its own load,
  // and the page shown's process may be ended for working unasked at any
  // time, on screen too; a view leaves its window only from one, asks to
  // draw only on screen.
  bool canCause(Kind kind) const {
    switch (kind) {
      case Kind::LoadGivenUp:
        return !seen_.onScreen;
      case Kind::ShownGivenUp:
        return !seen_.onScreen || seen_.page || (heard_.open() && !loadShown_);
      case Kind::Hide:
      case Kind::DrawAsked:
        return seen_.onScreen;
      case Kind::Back:
        return !seen_.onScreen;
      default:
        return true;
    }
  }

  // Handles `kind` as the view does: empty, or the rule it broke.
  std::string handle(Kind kind) {
    const bool pageBefore = seen_.page;
    const bool loadingBefore = heard_.open();
    const bool loadShownBefore = loadShown_;
    const std::string setAsideBefore = setAside_ ? life_.setAsideTarget().url : "";
    webpagerules::ComingBack comingBack;
    comingBack.otherLoadBefore = !setAsideBefore.empty() && loadingBefore && !loadsSetAside();
    comingBack.cameOnScreen = kind == Kind::Back;
    noticeShown_ = false;
    endsHeard_.clear();
    if (kind == Kind::Hide || kind == Kind::Back) seen_.onScreen = kind == Kind::Back;
    if (kind == Kind::Start || (kind == Kind::Reload && !setAside_)) {
      start({"https://localhost/" + std::to_string(++loads_), -1, std::nullopt}, kind);
    } else if (kind == Kind::Reload) {
      start(life_.setAsideTarget(), kind);
    } else {
      life_.handle({kind, "why", {"https://localhost/shown", -1, uikit::CGPoint{}}});
    }
    if (!broken_.empty()) return broken_;
    if (!heard_.broken().empty()) return heard_.broken();
    // The page shown's process ended beside another page's load: the page
    // loads afresh in that load's place.
    const bool shownEndedBesideALoad = kind == Kind::ShownEnded && pageBefore && loadingBefore && !loadShownBefore;
    const bool movedOn = kind == Kind::Stop || kind == Kind::Start || kind == Kind::Reload || kind == Kind::Freed ||
                         kind == Kind::Back || shownEndedBesideALoad;
    for (const bool cancelled : endsHeard_) {
      if (std::string rule = webpagerules::brokenLoadEnd(movedOn, cancelled); !rule.empty()) return rule;
    }
    // A view freed is seen no more.
    if (kind == Kind::Freed) return heard_.open() ? "a load outlived its view" : "";
    webpagerules::Seen seen = seen_;
    seen.loading = heard_.open();
    if (std::string rule = webpagerules::brokenRule(seen); !rule.empty()) return rule;
    if (heard_.open() != life_.loading())
      return "loading while the delegate heard no load, or not loading while it did";
    comingBack.onScreen = seen_.onScreen;
    comingBack.loadShown = seen_.page;
    comingBack.sameSetAside = setAside_ && life_.setAsideTarget().url == setAsideBefore;
    comingBack.otherLoadRuns = setAside_ && heard_.open() && !loadsSetAside();
    comingBack.ownLoadRuns = setAside_ && heard_.open() && loadsSetAside();
    comingBack.noticeShown = noticeShown_;
    if (std::string rule = webpagerules::brokenComingBack(comingBack); !rule.empty()) return rule;
    if (pageBefore && !seen_.page && (kind == Kind::ShownEnded || kind == Kind::ShownEndedAgain)) {
      const bool reloadsItself = setAside_ && heard_.open() && loadsSetAside();
      if (std::string rule = webpagerules::brokenShownEnded(seen_.onScreen, reloadsItself, seen_.notice); !rule.empty())
        return rule;
    }
    const bool loadEnds = kind == Kind::Stop || kind == Kind::Ceiling || kind == Kind::LoadFailed ||
                          kind == Kind::Start || kind == Kind::Reload;
    if (pageBefore && (loadEnds || kind == Kind::LoadGivenUp) && !seen_.page) return "a load's end took the page shown";
    if (!setAsideBefore.empty() && loadEnds && (!setAside_ || life_.setAsideTarget().url != setAsideBefore)) {
      return "a load's end took the page set aside";
    }
    const bool looked = kind == Kind::DrawAsked || kind == Kind::Back;
    if (looked && seen_.onScreen && !setAsideBefore.empty() && !loadingBefore &&
        !(heard_.open() && life_.loadTarget().url == setAsideBefore)) {
      return "a page set aside looked at does not load";
    }
    return {};
  }

  const WebPageLife& life() const { return life_; }

 private:
  // A load starts (a load afresh of the page set aside: Reload): the
  // delegate hears it after the life.
  void start(const WebPageTarget& target, Kind kind) {
    life_.handle({kind, {}, target});
    heard_.started();
    loadShown_ = false;
  }
  // Whether the load under way or last is of the page set aside.
  bool loadsSetAside() const { return life_.loadTarget().url == life_.setAsideTarget().url; }

  // The steps, in the order the view carries them out.
  void perform(std::uint32_t steps) {
    if (steps & kShowLoad) seen_ = {seen_.onScreen, true, false, false, true};
    if (steps & kEndShown) seen_.page = false;
    if (steps & kSetAside) seen_ = {seen_.onScreen, false, false, false, true};
    if (steps & kShowLoad) setAside_ = false, loadShown_ = true;
    if (steps & kSetAside) setAside_ = true;
    if (steps & kShowNotice) seen_.notice = seen_.shownBefore = noticeShown_ = true;
    if ((steps & kDraw) && !seen_.page && broken_.empty()) broken_ = "drew where no page is shown";
    for (const std::uint32_t end : {kFail, kCancel, kFinish}) {
      if (steps & end) {
        heard_.ended();
        endsHeard_.push_back(end == kCancel);
      }
    }
    if ((steps & kReload) && seen_.onScreen) start(life_.setAsideTarget(), Kind::Reload);
  }

  WebPageLife life_;
  webpagerules::Seen seen_;
  webpagerules::DelegateHeard heard_;
  bool setAside_ = false;
  bool loadShown_ = false;  // the load under way is the page shown, its pictures coming
  bool noticeShown_ = false;  // by the event being handled
  std::vector<bool> endsHeard_;  // by the event being handled: whether each was heard as cancelled
  int loads_ = 0;
  std::string broken_;
};

// Lives led through seeded random events the world can cause, each freed
// at a random moment, keep the rules after every event, and meet every
// event in every state.
TEST(WebPageLifeTableTest, EveryEventInEveryStateKeepsTheRulesStatedApart) {
  supporttest::TestEnvironment env;  // the ceiling's clock
  constexpr int kEvents = 20000;
  constexpr std::uint32_t kFreedOneIn = 40;
  std::mt19937 random(1);
  std::set<std::pair<State, Kind>> met;
  auto life = std::make_unique<LifeUnderRules>();
  for (int event = 0; event < kEvents; ++event) {
    const bool freed = random() % kFreedOneIn == 0;
    const auto kind = freed ? Kind::Freed : static_cast<Kind>(random() % (kWebPageEvents - 1));
    if (!life->canCause(kind)) continue;
    met.insert({life->life().state(), kind});
    const State state = life->life().state();
    const std::string broken = life->handle(kind);
    ASSERT_EQ(broken, "") << "event " << event << ": " << static_cast<int>(kind) << " in " << static_cast<int>(state);
    if (freed) life = std::make_unique<LifeUnderRules>();
  }
  EXPECT_EQ(met.size(), static_cast<std::size_t>(kWebPageStates * kWebPageEvents));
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
  // Ends the page shown's process from outside, its first end since the
  // person asked for a page: the view sets the page aside.
  const auto killTheShownProcess = [&](LifeModel& model) {
    kill(shownProcess_);
    until([&] { return !pageShown(webView_->pageState()); });
    model.handle(Kind::ShownEnded);
  };
  // Serves the main queue until the page set aside, loading afresh, is
  // shown again, as the model.
  const auto reloaded = [&](LifeModel& model) {
    until([&] { return webView_->pageState() == State::Shown; });
    model.follow({Kind::Sent, Kind::LaidOut});
  };
  const auto hiddenPastTheDelay = [&](LifeModel& model, Events given) {
    setAside();
    given.insert(given.begin(), Kind::Hide);
    model.follow(given);
  };
  // A look that, in a state of `reloading`, loads the page set aside afresh.
  const auto reloadsWhenAsked = [&](LifeModel& model, const std::function<void()>& ask, Events events,
                                    std::set<State> reloading) {
    const bool reloads = reloading.contains(webView_->pageState());
    if (reloads) {
      waitForLoad(ask);
    } else {
      ask();
    }
    model.follow(events);
    if (reloads) model.loadsThePage();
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
      // The page shown's process killed: the page loads afresh at once, in
      // the place of a load beside it.
      {pageShown, [&](LifeModel& model) { killTheShownProcess(model); }},
      // Killed again once loaded afresh: the notice.
      {pageShown,
       [&](LifeModel& model) {
         killTheShownProcess(model);
         reloaded(model);
         shownProcess_ = webView_->pageProcessId();
         kill(shownProcess_);
         until([&] { return webView_->scriptContext() == nullptr; });
         model.handle(Kind::ShownEndedAgain);
       }},
      {[](State s) {
         return s == State::Loading || s == State::SetAsideWhileLoading || s == State::SetAsideWhileReloading ||
                s == State::CannotShowWhileLoading;
       },
       [&](LifeModel& model) { hiddenPastTheDelay(model, {Kind::LoadGivenUp}); }},
      {[](State s) { return s == State::Shown; },
       [&](LifeModel& model) { hiddenPastTheDelay(model, {Kind::ShownGivenUp}); }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->removeFromSuperview();
         model.handle(Kind::Hide);
       }},
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->removeFromSuperview();
         reloadsWhenAsked(model, [&] { comeBack(); }, {Kind::Hide, Kind::Back},
                          {State::SetAside, State::SetAsideWhileLoading});
       }},
      {[](State s) {
         return pageShown(s) || s == State::SetAside || s == State::SetAsideWhileLoading ||
                s == State::SetAsideWhileReloading;
       },
       [&](LifeModel& model) {
         reloadsWhenAsked(model, [&] { webView_->scrollView()->setContentOffset({0, kViewSide}); },
                          {Kind::DrawAsked}, {State::SetAside});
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
      {[](State) { return true; },
       [&](LifeModel& model) {
         webView_->removeFromSuperview();
         webView_.reset();
         model.follow({Kind::Hide, Kind::Freed});
       }},
  };
  // How a real view reaches each state, in the order of the states.
  const std::function<void()> reach[kWebPageStates] = {
      [] {},
      [&] { loadTheHeldPage(); },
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
      // Set aside in its window, loading afresh.
      [&] { reloadTheSetAsidePageHeld(); },
      [&] { waitForLoad([&] { webView_->loadRequest(refusedAddress()); }); },
      [&] {
        waitForLoad([&] { webView_->loadRequest(refusedAddress()); });
        loadTheHeldPage();
      },
  };
  int rows = 0;
  std::set<Kind> causedInWebKit;
  for (const WebPageCell& cell : WebPageLife::table()) {
    const Cause& cause = causes[static_cast<std::size_t>(cell.event)];
    if (!cause.causes(cell.state)) continue;
    // The program holding its loads, which starts in a blink, leads every
    // row it can: it holds no page by its content, so a page set aside
    // that loads afresh is held only in the real program. The real
    // program, each of whose processes starts WebKit's, leads those rows
    // and each event's first, so every cause reaches WebKit too.
    const bool onlyReal = cell.state == State::SetAsideWhileReloading;
    if (realProgram() ? !onlyReal && !causedInWebKit.insert(cell.event).second : onlyReal) continue;
    SCOPED_TRACE(rowName(cell));
    ++rows;
    until([] { return supporttest::unreapedChildren() == 0; });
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
    const int failures = delegate_->failed();
    const int cancelled = delegate_->cancelled();
    const LifeModel before = model;
    cause.go(model);
    // A page set aside that loads afresh in its window: until it is shown.
    if ((cell.steps & kReload) && webView_ && webView_->window() &&
        model.life().state() == State::SetAsideWhileReloading) {
      reloaded(model);
    }
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->started - started, model.started - before.started);
    EXPECT_EQ(delegate_->finished - finished, model.finished - before.finished);
    EXPECT_EQ(delegate_->failed() - failures, model.failures - before.failures);
    EXPECT_EQ(delegate_->cancelled() - cancelled, model.cancelled - before.cancelled);
    if (!webView_) continue;  // freed
    const State state = model.life().state();
    EXPECT_EQ(webView_->pageState(), state);
    EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr, model.notice);
    if (!pageShown(state)) EXPECT_EQ(visibleLinks(), 0) << "nothing to touch";
    // The program holding its loads shows pages without links.
    if (pageShown(state) && webView_->window() && realProgram()) {
      // The link is reached once the top of the page under it is drawn (a
      // section link leaves the page scrolled away from it).
      webView_->scrollView()->setContentOffset({0, 0});
      until([&] { return visibleLinks() == 1; });
      EXPECT_NE(webView_->stringByEvaluatingJavaScriptFromString("1"), "");
    }
    webView_->removeFromSuperview();
    webView_.reset();
    until([&] { return supporttest::unreapedChildren() == 0 && Budget::shared().liveProcesses() == 0; });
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

// The cells that decide what a person sees once a load ends, each through a
// real view in a window and the real page program, with the screen it must
// show stated by hand: the page with its link, the notice, the sign of a
// load; and what the delegate hears from the event on.
class WebPageLoadEndTest : public WebPageLifeTest {
 protected:
  // What a person sees, stated by hand.
  struct Screen {
    bool page = false;     // the page left, drawn, its link reached
    bool notice = false;   // "This page cannot be shown."
    bool loading = false;  // a load runs: its screen shows the sign
  };
  struct Heard {
    int failed = 0;
    int cancelled = 0;
    int finished = 0;
  };
  struct Case {
    const char* cell;
    std::function<void()> reach;
    std::function<void()> event;
    Screen screen;  // once what the event started settled
    Heard heard;
    // Then, out of its window, back in it: what it shows and what the
    // delegate heard from the event on.
    std::function<void()> back = {};
    Screen screenBack = {};
    Heard heardBack = {};
  };

  // A link of the page beside it, fetched and never answered.
  void followTheHangingLink() {
    server_.holdPage("/other");
    webView_->loadRequest(at("localhost", "/other"));
  }
  // Another page loads beside the page set aside (the notice of its own
  // load, stopped, stands over it).
  void loadBesideTheSetAsidePage() {
    loadThePage();
    setAside();
    comeBack();
    webView_->stopLoading();
    loadTheHeldPage();
  }
  // Every page process is held by another view in the window, each showing
  // a page; the view's load waits.
  void fillTheBudget() {
    for (int i = 0; i < Budget::kMostLiveProcesses; ++i) {
      UIWebViewSettings settings;
      settings.extraCaFile = caFile_;
      settings.pageProcessAhead = false;
      auto other = std::make_shared<UIWebView>(settings);
      other->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
      window_->addSubview(other);
      other->loadRequest(at("localhost", "/other"));
      until([&] { return other->pageState() == State::Shown; });
      others_.push_back(other);
    }
    webView_->loadRequest(at("localhost", "/fine"));
    until([&] { return webView_->loadStage() == UIWebView::LoadStage::WaitingForProcess; });
  }

  void expectSeen(const Screen& screen, const Heard& heard, const Heard& before) {
    if (!screen.loading) until([&] { return !webView_->isLoading(); });
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_EQ(webView_->isLoading(), screen.loading) << "the sign";
    EXPECT_EQ(viewShowing(webView_, WebPageView::kCannotShowNotice) != nullptr, screen.notice) << "the notice";
    if (screen.page) {
      EXPECT_NE(drawnLink("other"), nullptr) << "the page left, its link reached";
      EXPECT_EQ(webView_->currentURL(), at("localhost", "/fine"));
    } else {
      uikit::renderToImage(*webView_, 1);
      EXPECT_EQ(visibleLinks(), 0) << "nothing to touch";
    }
    EXPECT_EQ(delegate_->failed() - before.failed, heard.failed) << "failed";
    EXPECT_EQ(delegate_->cancelled() - before.cancelled, heard.cancelled) << "cancelled";
    EXPECT_EQ(delegate_->finished - before.finished, heard.finished) << "finished";
  }

  std::vector<std::shared_ptr<UIWebView>> others_;
};

TEST_P(WebPageLoadEndTest, WhatAPersonSeesOnceALoadEnds) {
  const auto killTheLoad = [&] {
    kill(webView_->pageProcessId());
    until([&] { return !webView_->isLoading() || webView_->loadingURL() == at("localhost", "/fine"); });
  };
  const auto pastTheCeiling = [&] { env_.advance(WebPageCeilings::kDefaultLoadSeconds); };
  const auto stop = [&] { webView_->stopLoading(); };
  const Case cases[] = {
      {"set aside, loading afresh + failed", [&] { reloadTheSetAsidePageHeld(); }, killTheLoad,
       {false, true, false}, {1, 0, 0}},
      {"set aside, loading afresh + stopped", [&] { reloadTheSetAsidePageHeld(); }, stop,
       {false, true, false}, {0, 1, 0}},
      {"set aside, loading afresh + ceiling", [&] { reloadTheSetAsidePageHeld(); }, pastTheCeiling,
       {false, true, false}, {1, 0, 0}},
      {"set aside, another page loading + failed", [&] { loadBesideTheSetAsidePage(); }, killTheLoad,
       {true, false, false}, {1, 0, 1}},
      {"set aside, another page loading + stopped", [&] { loadBesideTheSetAsidePage(); }, stop,
       {true, false, false}, {0, 1, 1}},
      {"set aside, another page loading + ceiling", [&] { loadBesideTheSetAsidePage(); }, pastTheCeiling,
       {true, false, false}, {1, 0, 1}},
      {"set aside, another page loading + window left and back", [&] { loadBesideTheSetAsidePage(); },
       [&] {
         webView_->removeFromSuperview();
         comeBack();
       },
       {true, false, false}, {0, 1, 1}},
      {"shown, a link loading + ceiling",
       [&] {
         loadThePage();
         loadTheHeldPage();
       },
       pastTheCeiling, {true, false, false}, {1, 0, 0}},
      // The page left comes back at once in the link's place, never blank
      // under the link's sign.
      {"shown, a link loading + the page shown's process killed",
       [&] {
         loadThePage();
         shownProcess_ = webView_->pageProcessId();
         loadTheHeldPage();
       },
       [&] {
         kill(shownProcess_);
         until([&] { return !pageShown(webView_->pageState()); });
       },
       {true, false, false}, {0, 1, 1}},
      {"shown, a link fetched + window left past the delay",
       [&] {
         loadThePage();
         followTheHangingLink();
       },
       [&] { setAside(); }, {false, false, false}, {1, 0, 0}, [&] { comeBack(); }, {true, false, false},
       {1, 0, 1}},
      {"shown, a link in its process + window left past the delay",
       [&] {
         loadThePage();
         loadTheHeldPage();
       },
       [&] { setAside(); }, {false, false, false}, {1, 0, 0}, [&] { comeBack(); }, {true, false, false},
       {1, 0, 1}},
      {"waiting for a process + window left past the delay", [&] { fillTheBudget(); }, [&] { setAside(); },
       {false, false, true}, {0, 0, 0},
       [&] {
         comeBack();
         others_.front()->removeFromSuperview();
       },
       {true, false, false}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    until([] { return supporttest::runningChildren() == 0; });
    newView();
    c.reach();
    foundation::RunLoop::main().runUntilIdle();
    const Heard before{delegate_->failed(), delegate_->cancelled(), delegate_->finished};
    c.event();
    expectSeen(c.screen, c.heard, before);
    if (c.back) {
      c.back();
      expectSeen(c.screenBack, c.heardBack, before);
    }
    server_.releasePage("/other");
    for (const auto& other : others_) other->removeFromSuperview();
    others_.clear();
    webView_->removeFromSuperview();
    webView_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(RealProgram, WebPageLoadEndTest, ::testing::Values(true));

// Each program a suite of its own, so each runs beside the other.
const auto kProgramName = [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "RealProgram" : "ProgramHoldingItsLoads";
};
INSTANTIATE_TEST_SUITE_P(PageHost, WebPageLifeTest, ::testing::Values(true), kProgramName);
INSTANTIATE_TEST_SUITE_P(HoldingProgram, WebPageLifeTest, ::testing::Values(false), kProgramName);

// What a walk's view's delegate hears, checked against the rules as it
// hears them.
class HeardDelegate final : public UIWebViewDelegate {
 public:
  void webViewDidStartLoad(UIWebView&) override { heard.started(); }
  void webViewDidFinishLoad(UIWebView&) override { heard.ended(); }
  void webViewDidFailLoadWithError(UIWebView&, const std::string&) override { heard.ended(); }
  webpagerules::DelegateHeard heard;
};

// A seeded walk of a few web views in one window through random events a
// person, a page and the app cause: loads that finish, fail, hang or whose
// process is killed, stops, reloads, section links, hides and shows, looks
// that ask to draw, kills of pages shown, the clock past a load's ceiling
// or a hidden view's delay, and budget pressure from views loading beside
// them, in a page program that answers at once but holds the held page's
// load. The seed alone decides the events, and each event's effects settle
// before the next (every load shown, failed, waiting for a process or held
// in its process), so a seed walks through the same states every run.
// After each event the rules stated apart (WebPageLifeRules.h) are checked
// for what each view shows and what its delegate heard, and the budget's
// count against the page processes that run. A failure names its seed and
// event. Each seed is a suite of its own, so the seeds' walks (page
// processes started and ended by the hundred) run apart and side by side;
// TL_WEBPAGE_WALK_SEED walks another seed in their place and
// TL_WEBPAGE_WALK_EVENTS sets a longer walk.
class WebPageWalkTest : public WebViewFixture, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  static constexpr int kViews = 4;
  static constexpr int kEvents = 100;
  static constexpr int kEventKinds = 16;
  static constexpr int kMostPressure = 3;
  // How far a look scrolls at most, in points.
  static constexpr std::uint32_t kLookSpan = 300;
  // The walk's loads' ceilings: a held page holds until the walk ends it or
  // moves the clock past this.
  static constexpr double kWalkCeilingSeconds = supporttest::inSeconds(supporttest::kBulkLimit);

  // One view of the walk, and what the walk knows of it from outside.
  struct Walker {
    std::shared_ptr<UIWebView> view;
    std::shared_ptr<HeardDelegate> delegate = std::make_shared<HeardDelegate>();
    bool shownBefore = false;
  };

  void SetUp() override {
    WebViewFixture::SetUp();
    server_.setPage("/fine", {"<title>fine</title><a href='/other'>other</a><div style='height:400px'></div>"
                              "<p id='x'>fine</p>"});
    server_.setPage("/other", {"<title>other</title><a href='/fine'>other</a><p>other</p>"});
  }

  static int setting(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : otherwise;
  }

  Walker newWalker() {
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    // The page program that holds the held page's load until the walk ends
    // it or moves the clock past its ceiling, and answers every other
    // request at once: the walk judges the view's life and the budget, and
    // a page program of its own replays a seed exactly on any machine,
    // where WebKit's processes, started by the hundred, would take minutes.
    settings.pageProgram = peers::hostilePageProgram(peers::HostilePageBehaviour::HoldsHeldPages);
    settings.pageCeilings.loadSeconds = kWalkCeilingSeconds;
    Walker walker{std::make_shared<UIWebView>(settings)};
    walker.view->setDelegate(walker.delegate);
    walker.view->setFrame(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
    window_->addSubview(walker.view);
    return walker;
  }

  // A load settled: none, waiting for a process, or the held page in its
  // process; any other comes to an end by itself.
  static bool settled(const Walker& walker) {
    using Stage = UIWebView::LoadStage;
    const UIWebView& view = *walker.view;
    const Stage stage = view.loadStage();
    const bool held = view.loadingURL().ends_with(kHeld);
    return stage == Stage::None || stage == Stage::WaitingForProcess || (stage == Stage::InProcess && held);
  }
  // Each view's load stage and state, for a walk that did not settle.
  static std::string stagesOf(const std::vector<Walker>& walkers) {
    std::string stages;
    for (const Walker& walker : walkers) {
      stages += std::to_string(static_cast<int>(walker.view->loadStage())) + "/" +
                std::to_string(static_cast<int>(walker.view->pageState())) + " ";
    }
    return stages;
  }
  // Serves the main queue until every load settled and the budget counts
  // the processes that run, none on its way out: the next event finds the
  // same places free however fast the machine reaps what this one ended.
  // Each load starts WebKit's processes, slow on a busy machine: the walk
  // checks where each load ends, not how fast, and waits as long as for
  // bulk work.
  static void settle(const std::vector<Walker>& walkers) {
    EXPECT_TRUE(supporttest::waitUntil(
        [&] {
          // The views and the budget first: the children are read from /proc.
          if (!std::all_of(walkers.begin(), walkers.end(), settled) || Budget::shared().goingProcesses() != 0) {
            return false;
          }
          const int unreaped = supporttest::unreapedChildren();
          return unreaped == Budget::shared().liveProcesses() && supporttest::runningChildren() == unreaped;
        },
        supporttest::kBulkLimit))
        << "unreaped " << supporttest::unreapedChildren() << ", running " << supporttest::runningChildren()
        << ", counted " << Budget::shared().liveProcesses() << ", going " << Budget::shared().goingProcesses()
        << ", stages " << stagesOf(walkers);
    foundation::RunLoop::main().runUntilIdle();
  }

  // What must hold after every event.
  static void checkRules(std::vector<Walker>& walkers, bool pastTheHiddenDelay) {
    EXPECT_LE(supporttest::unreapedChildren(), Budget::kMostLiveProcesses);
    for (Walker& walker : walkers) {
      const UIWebView& view = *walker.view;
      webpagerules::Seen seen;
      seen.onScreen = view.window() != nullptr;
      seen.page = view.scriptContext() != nullptr;
      seen.notice = viewShowing(walker.view, WebPageView::kCannotShowNotice) != nullptr;
      seen.loading = view.isLoading();
      seen.shownBefore = walker.shownBefore;
      EXPECT_EQ(webpagerules::brokenRule(seen), "") << static_cast<int>(view.pageState());
      walker.shownBefore = walker.shownBefore || seen.page || seen.notice;
      EXPECT_EQ(walker.delegate->heard.broken(), "");
      EXPECT_EQ(walker.delegate->heard.open(), view.isLoading()) << "the delegate heard how the load stands";
      if (!seen.page) EXPECT_EQ(countReachable(walker.view, "other"), 0) << "nothing to touch where nothing is drawn";
      if (pastTheHiddenDelay && !seen.onScreen) EXPECT_EQ(view.pageProcessId(), 0) << "out of its window";
    }
  }

  // A look at the view that always asks to draw: a scroll to where it is not.
  static void look(UIWebView& view, std::uint32_t by) {
    const uikit::CGPoint at = view.scrollView()->contentOffset();
    view.scrollView()->setContentOffset({at.x, at.y + 1 + by});
  }

  // Walks `events` events from `seed`: the views' states after each, in order.
  std::vector<State> walk(std::uint32_t seed, int events) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<State> states;
    std::mt19937 random(seed);
    std::vector<Walker> walkers;
    for (int i = 0; i < kViews; ++i) walkers.push_back(newWalker());
    std::vector<Walker> pressure;
    int pagesShown = 0;  // the walk is worth as much as the pages it shows
    const std::string hosts[] = {"localhost", "127.0.0.1"};
    for (int event = 0; event < events; ++event) {
      SCOPED_TRACE("event " + std::to_string(event));
      // Every draw made whatever the state, so the seed alone decides the events.
      Walker& walker = walkers[random() % walkers.size()];
      const std::string& host = hosts[random() % 2];
      const std::uint32_t kind = random() % kEventKinds;
      const bool coin = random() % 2 == 0;
      const std::uint32_t by = random() % kLookSpan;
      UIWebView& view = *walker.view;
      const bool shownBefore = pageShown(view.pageState());
      bool loadEnds = false;  // the event may end a load, never the page shown
      switch (kind) {
        case 0:
        case 1:
          view.loadRequest(at(host, "/fine"));
          break;
        case 2:
          view.loadRequest(at(host, kHeld));
          break;
        case 3:
          view.loadRequest("https://127.0.0.1:1/fine");
          loadEnds = true;
          break;
        case 4:
          view.stopLoading();
          loadEnds = true;
          break;
        case 5:
          view.removeFromSuperview();
          break;
        case 6:
          window_->addSubview(walker.view);
          break;
        case 7:
          look(view, by);
          break;
        case 8:
          // The page shown's process killed: the walk goes on once the view
          // heard of it.
          if (shownBefore && !view.isLoading() && view.pageProcessId() > 0) {
            ::kill(view.pageProcessId(), SIGKILL);
            EXPECT_TRUE(
                supporttest::waitUntil([&] { return !pageShown(view.pageState()); }, supporttest::kRoundTripLimit));
          }
          break;
        case 9:
          // Past a load's ceiling, and a drawing's: a page shown whose
          // process is busy drawing meanwhile ends with it.
          env_.advance(kWalkCeilingSeconds);
          break;
        case 10:
          env_.advance(Budget::kHiddenProcessSeconds);
          break;
        case 11:
          view.loadRequest(view.currentURL().empty() ? at(host, "/fine#x") : view.currentURL() + "#x");
          break;
        case 12:
          view.reload();
          break;
        case 13:
          view.goBack();
          break;
        case 14:
          // Budget pressure: another view loads beside them, or one goes.
          if (pressure.size() < kMostPressure && coin) {
            pressure.push_back(newWalker());
            pressure.back().view->loadRequest(at(host, "/fine"));
          } else if (!pressure.empty()) {
            pressure.front().view->removeFromSuperview();
            pressure.erase(pressure.begin());
          }
          break;
        default:
          break;  // time for the pages to come
      }
      std::vector<Walker> all = walkers;
      all.insert(all.end(), pressure.begin(), pressure.end());
      settle(all);
      if (loadEnds && shownBefore) {
        EXPECT_TRUE(pageShown(view.pageState()) || view.pageState() == State::SetAside ||
                    view.pageState() == State::SetAsideWhileLoading ||
                    view.pageState() == State::SetAsideWhileReloading)
            << "a load's end took the page shown";
      }
      checkRules(walkers, kind == 10);
      pagesShown += pageShown(view.pageState()) ? 1 : 0;
      // A page set aside in a window loads again when looked at.
      if (view.window() && view.pageState() == State::SetAside) {
        look(view, by);
        foundation::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(view.isLoading()) << "looked at, it loads";
        settle(all);
        checkRules(walkers, false);
      }
      for (const Walker& w : walkers) states.push_back(w.view->pageState());
      if (testing::Test::HasFailure()) return states;
    }
    EXPECT_GT(pagesShown, events / 10);
    for (const Walker& w : walkers) w.view->removeFromSuperview();
    for (const Walker& w : pressure) w.view->removeFromSuperview();
    std::vector<std::shared_ptr<HeardDelegate>> delegates;
    for (const Walker& w : walkers) delegates.push_back(w.delegate);
    walkers.clear();
    pressure.clear();
    for (const auto& delegate : delegates) EXPECT_FALSE(delegate->heard.open()) << "a load outlived its view";
    EXPECT_TRUE(supporttest::waitUntil(
        [] { return supporttest::unreapedChildren() == 0 && Budget::shared().liveProcesses() == 0; },
        supporttest::kRoundTripLimit))
        << "running " << supporttest::unreapedChildren() << ", counted " << Budget::shared().liveProcesses();
    return states;
  }

  std::shared_ptr<uikit::UIWindow> window_ =
      std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, kViewSide, kViewSide));
};

// Each seed walked twice passes through the same states.
TEST_P(WebPageWalkTest, RandomEventsKeepWhatMustAlwaysHold) {
  const int events = setting("TL_WEBPAGE_WALK_EVENTS", kEvents);
  const auto seed = static_cast<std::uint32_t>(setting("TL_WEBPAGE_WALK_SEED", static_cast<int>(GetParam())));
  const std::vector<State> once = walk(seed, events);
  if (HasFailure()) return;
  EXPECT_EQ(walk(seed, events), once) << "seed " << seed << " walked again";
}

INSTANTIATE_TEST_SUITE_P(Seed1, WebPageWalkTest, ::testing::Values(1u));
INSTANTIATE_TEST_SUITE_P(Seed2, WebPageWalkTest, ::testing::Values(2u));
INSTANTIATE_TEST_SUITE_P(Seed3, WebPageWalkTest, ::testing::Values(3u));
INSTANTIATE_TEST_SUITE_P(Seed4, WebPageWalkTest, ::testing::Values(4u));

}  // namespace
}  // namespace services
