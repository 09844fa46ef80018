#pragma once
// UIWebView: a web page view of our own. A page is fetched over HTTP(S),
// following redirects hop by hop (the delegate may refuse any hop), with the
// shared cookie store's cookies. What a page makes costly runs in a page
// engine apart from the app, one per web view (by default the page program
// in a process of its own, WebPageProcess): its HTML parsed with libxml2's
// HTML parser, its inline scripts run, in document order, in a new script
// context for every page, the page with what its scripts wrote
// (document.write) laid out and drawn, its pictures decoded. The app keeps
// the fetching (the page and the pictures the engine asks for, through the
// view's HTTP session), the back list of the pages shown, the delegate's
// calls, the scroll view (WebPageView) and the links' controls; a tap on a
// link loads its address as a link click, which the delegate is asked about
// like every other request; a mail, phone or message link, once the delegate
// allows it, goes to the phone's app for it (UIApplication's openURL), and a
// javascript: link runs its script in the page. A navigation within the page shown (a link to
// #name, the page's own address with a fragment, back to an entry such a
// navigation added) loads nothing: once the delegate allows it, the page
// scrolls to the element of that id or <a name> (the top for an empty or
// unknown fragment) and the history takes the address with its fragment,
// with no webViewDidStartLoad or webViewDidFinishLoad, as in a browser; a
// page loaded from an address with a fragment shows scrolled to it. A load
// finishes once the page is laid out and the pictures it asked for while
// loading have come (or failed), as a browser's load event waits for them,
// or at the load's ceiling (WebPageCeilings::loadSeconds from when the
// page's bytes came, on the app's clock), whichever is first: the page then
// shows what has come, and pictures that come later are still drawn.
//
// One engine serves one page: every load starts a new one (taking the
// page process started ahead for it, WebPageSpareProcess), and the engine
// of the page shown lives on until the new page is laid out, so nothing a
// load does (its stop, its ceiling, its failure, its process dying) reaches
// the page shown. The pictures are fetched kPicturesAtOnce at a time, each
// within pictureTimeoutSeconds, and handed to the engine one at a time, the
// next once it has answered the one before, so a view holds at most that
// many pictures' bytes; a picture that failed is not handed over at all,
// and the engine's work on the pictures of a page is one allowance
// between them (WebPageCeilings::picturesProcessorSeconds). They end with the load or the page: a stop cancels
// every fetch of them (late pictures after the ceiling included), as does
// leaving the page, and none starts after.
//
// The main thread never waits on the engine, but for
// stringByEvaluatingJavaScriptFromString and WebPageScripts::evaluate, at
// most evaluateWaitSeconds (the page's calls of the app's objects made
// meanwhile are answered within that wait): a load ends when the engine's
// reply comes, and a part of the page not drawn yet stays blank until it
// is. A page engine that passes its ceilings of memory or time
// (WebPageCeilings), crashes, is killed or breaks the protocol is ended,
// and, where it held the load, the delegate hears webViewDidFailLoadWithError
// and the page shown stays. A page shown whose process ends, however
// (killed from outside, crashed, exited, past a ceiling, broke the
// protocol, worked while nothing was asked of it), is set aside as one
// whose process was given up, and loads afresh at once (the loading sign,
// never a blank page; a load of another page beside it ends as cancelled,
// as on a back), or once back in its window; loaded afresh and ended so
// again before the person asks for a page, it shows the notice until they
// do.
//
// The page's life in the view is one table (WebPageLife, read by
// pageState()): every event (a load's start, end, ceiling and failure, a
// section link, a request to draw, the budget taking a process, the view
// leaving or entering its window, the view freed) goes through it, and the
// view carries out the steps of its cell; the view keeps no state of the
// life besides. Every load the delegate heard start ends once: finished,
// failed, or failed as cancelled (UIWebViewDelegate::kLoadCancelledError:
// stopped, replaced by a newer load, or the view freed). A stopped or
// superseded load ends with its engine at once; the page shown stays drawn,
// scrollable and scriptable. The notice that the page cannot be shown (in
// the app's language) comes only where no page can be: a first load failed,
// for whatever reason, the page shown's process ended again once loaded
// afresh, or the page set aside's own load afresh failed or was stopped (the page stays set aside
// under the notice, and loads afresh when looked at again).
//
// Only http and https are loaded: a load or a redirect hop to any other
// scheme (file, data, the app's own) fails once the delegate has seen it.
// A page larger than its limit, or a fetch past its time limits, fails the
// load. A page script that spends its time or memory budget stops, and the
// load fails with the budget's error; the app goes on.
//
// Page processes are shared out by the app's WebPageProcessBudget, which
// counts each (the page shown's and the load's). A load with no process
// free waits for one (the view is loading meanwhile, and its ceiling has
// not begun); it is never given up for lack of one. A view taken out of its
// window keeps the part of its page drawn last (the app's budget of drawn
// parts may take it), which the first frame back in a window shows until
// the page draws again, and gives its page processes up when a view waits,
// else a while later; a view's load may also take its own page shown's
// process. A page whose process went is set aside: the view keeps
// its place, blank, with nothing to touch, and loads it again when back in
// a window or looked at (scrolled): from its address (the history's
// current entry, a Reload the delegate hears as any load), scrolled back
// where it was. A load of it that fails or is stopped leaves it set aside,
// under the notice; a first load whose process goes is what is set aside.
// The page the person left decides what comes back: a load of another page
// beside a page set aside (a link it started) that ends without its page
// shown, however it ends, leaves the page set aside as it was, without the
// notice, loaded afresh at once in a window, else once back; back in its
// window while that load still runs, the view loads the page set aside in
// the load's place (the load ends as cancelled). Out of its window, a view
// whose page shown is set aside gives up the load beside it too: one still
// fetched at once, one in its process with that process. A view placed
// in no window yet holds its drawing: the app builds a screen before
// showing it.
//
// Every delegate call and bridge call runs on the main thread; replies of
// the fetches and of the engine reach it through the main queue. A load
// that is stopped or replaced by a newer one reports nothing more. A page's
// call of an app object is answered only when it comes from the engine and
// page the object was set on.
//
// Thread safety: main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/HttpSession.h"
#include "platform/services/webview/WebPageLife.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessBudget.h"
#include "platform/services/webview/WebPageScripts.h"
#include "platform/services/webview/engine/JSContext.h"
#include "platform/services/webview/engine/WebPageWire.h"
#include "platform/uikit/UIView.h"

namespace uikit {
class UIScrollView;
}

namespace services {

class WebPageChannel;
class WebPageView;

class UIWebView;

enum class UIWebViewNavigationType { LinkClicked = 0, BackForward = 2, Reload = 3, Other = 5, Redirect = 6 };

class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  // Asked before every request, redirect hops included; false stops the load
  // (a refused redirect ends it with a failure).
  virtual bool webViewShouldStartLoadWithRequest(UIWebView&, const std::string& /*url*/, UIWebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView&) {}
  virtual void webViewDidFinishLoad(UIWebView&) {}
  virtual void webViewDidFailLoadWithError(UIWebView&, const std::string& /*error*/) {}

  // The error a load fails with when it is cancelled (stopped, replaced by a
  // newer load, or its view gone), as the phone's web view tells its delegate:
  // no fault to show a person.
  static constexpr const char* kLoadCancelledError = "cancelled";
};

struct UIWebViewSettings {
  static constexpr double kDefaultNoDataTimeoutSeconds = 30.0;
  static constexpr double kDefaultRequestTimeoutSeconds = 60.0;
  // An activity page is a few hundred kilobytes of HTML and script.
  static constexpr std::int64_t kDefaultMaxPageBytes = 8 * 1024 * 1024;

  // The most redirect hops one load follows.
  int maxRedirects = 10;
  double connectTimeoutSeconds = 30.0;
  // A fetch (one page or redirect hop) that receives nothing for this long,
  // or is not done within the request limit, fails the load.
  double noDataTimeoutSeconds = kDefaultNoDataTimeoutSeconds;
  double requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
  // A page larger than this fails the load once that many bytes have come;
  // no more of it is read or kept.
  std::int64_t maxPageBytes = kDefaultMaxPageBytes;
  // A certificate authority trusted besides the system's (local test peers).
  std::string extraCaFile;
  // The budgets of every page's scripts.
  JSContextLimits scriptLimits;
  // Where pages run: by default the page program, in a process of its own;
  // when set, the channel this makes (the web view's own tests, on the
  // virtual clock: WebPageInProcess, the engine on this process's main
  // thread, which the app does not carry).
  std::function<std::unique_ptr<WebPageChannel>()> pageChannel;
  WebPageCeilings pageCeilings;
  // The longest the main thread waits for a script's value: one frame.
  static constexpr double kDefaultEvaluateWaitSeconds = 1.0 / 60;
  double evaluateWaitSeconds = kDefaultEvaluateWaitSeconds;
  // The program the page process runs (another program speaking the wire
  // stands in for it in tests).
  WebPageProgram pageProgram;
  // Whether a page process is kept ready ahead for the next load
  // (WebPageSpareProcess); without it, each load starts its process and
  // waits for it to open what it needs and confine itself.
  bool pageProcessAhead = true;
  // A picture's fetch that is not done within this fails, and its box stays
  // empty.
  static constexpr double kDefaultPictureTimeoutSeconds = 10.0;
  double pictureTimeoutSeconds = kDefaultPictureTimeoutSeconds;
};

class UIWebView : public uikit::UIView, public WebPageProcessBudget::Member {
 public:
  // Pictures fetched, waiting or in the engine at once: one to fetch while
  // the engine decodes another. Each may be as large as a page
  // (UIWebViewSettings::maxPageBytes), so this bounds what one page's
  // pictures hold of the app.
  static constexpr int kPicturesAtOnce = 2;
  // Why a view ends a page process of its own where the event gives no
  // reason (a ceiling, a failure and a process given up give theirs), as
  // the app's log says: a load stopped, replaced by a newer one or by the
  // page set aside coming back, a page shown replaced by the load's page.
  // A view freed ends its processes as WebPageProcess::kClosedReason.
  static constexpr const char* kStoppedReason = "the load was stopped";
  static constexpr const char* kReplacedReason = "a newer load took its place";
  static constexpr const char* kSetAsideBackReason = "the page set aside loads again in its place";
  static constexpr const char* kNewPageReason = "the load's page took its place";

  explicit UIWebView(UIWebViewSettings settings = {});
  ~UIWebView() override;

  void setDelegate(const std::weak_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

  void loadRequest(const std::string& url);
  void reload();
  void stopLoading();
  void goBack();
  bool canGoBack() const { return historyIndex_ > 0; }
  bool isLoading() const { return life_.loading(); }
  // Where the page's life stands.
  WebPageState pageState() const { return life_.state(); }
  // Whether the view shows the notice that the page cannot be shown.
  bool showsCannotShowNotice() const;
  // Where the load under way stands, and what it loads (its address, or
  // the last load's).
  enum class LoadStage { None, Fetching, WaitingForProcess, InProcess };
  LoadStage loadStage() const;
  const std::string& loadingURL() const { return life_.loadTarget().url; }

  // The address of the page shown (after its redirects); empty before one.
  std::string currentURL() const;
  // The text of the page's <title>.
  const std::string& pageTitle() const { return title_; }
  // The scripts of the page shown; new for every page.
  std::shared_ptr<WebPageScripts> scriptContext() const { return scripts_; }
  // Runs `script` in the page and answers its value as text (empty when
  // the page does not answer within evaluateWaitSeconds, which the page's
  // calls of the app's objects share).
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The id of the page process of the page loading, else of the page
  // shown (0 while none runs, or when pages run in this process), and the
  // most resident memory it was seen to hold.
  int pageProcessId() const;
  std::int64_t pageProcessPeakMemoryBytes() const;
  // The scroll view the page is drawn in.
  std::shared_ptr<uikit::UIScrollView> scrollView() const;

  void layoutSubviews() override;
  void didMoveToWindow() override;
  void giveUpPageProcess(WebPageProcessBudget::Process process) override;
  void pageProcessGranted(WebPageProcessBudget::Process process) override;

  // What WebPageScripts asks of the page numbered `page` (dropped unless it
  // is the page shown).
  void setPageObject(std::uint32_t page, const std::string& name,
                     const std::map<std::string, WebPageScripts::Function>& functions);
  bool callPageFunction(std::uint32_t page, const std::string& name, const std::vector<foundation::Value>& arguments);
  foundation::Value evaluateInPage(std::uint32_t page, const std::string& expression);

 private:
  // A page engine, serving one page: the one loading or the one shown. Its
  // process counts in the budget until it has gone, the engine dropped or not.
  struct Engine {
    ~Engine();
    void releaseProcess();

    std::unique_ptr<WebPageChannel> channel;
    std::uint64_t number = 0;  // a frame or an end of an engine dropped is dropped
    WebPageProcessBudget::Process process = 0;
  };
  // A page sent to the engine, shown once its reply comes.
  struct Loading {
    std::uint32_t page = 0;
    std::uint32_t sequence = 0;
    std::string url;
    int historyTarget = -1;
  };
  // The pictures of the page loading or shown last, fetched a few at a
  // time and handed to the engine one at a time.
  struct Pictures {
    std::uint32_t page = 0;
    int asked = 0;
    std::deque<std::string> waiting;  // to fetch
    int fetching = 0;
    std::deque<WebPagePicture> fetched;  // to hand to the engine
    std::vector<std::shared_ptr<net::HttpTask>> tasks;
  };
  // A picture the engine works on: the next goes once it answered.
  struct PictureInEngine {
    std::uint64_t engine = 0;
    std::uint32_t sequence = 0;
  };
  using Objects = std::map<std::string, std::map<std::string, WebPageScripts::Function>>;

  // The entries of the history that name the page shown: the one it was
  // shown for, and from it on those its fragment navigations added.
  struct DocumentEntries {
    std::uint32_t page = 0;
    int first = -1;
  };

  // A page's bytes fetched, waiting for a page process.
  struct WaitingLoad {
    std::string url;
    std::string body;
    int historyTarget = -1;
  };
  // What the scroll view asked last: a draw (of a layer) or a layout at its viewport.
  struct ViewRequest {
    WebPageKind kind = WebPageKind::Draw;
    WebPageViewport viewport;
    WebPageLayer layer = WebPageLayer::Page;
  };

  // Starts a load of `url`: `kind` is Start, or Reload for the page set aside.
  void start(const std::string& url, UIWebViewNavigationType type, const WebPageTarget& target,
             WebPageEvent::Kind kind = WebPageEvent::Kind::Start);
  // A tap on a link of the page shown: a web address loads (or scrolls
  // within the page); an address another app of the phone takes (mailto:,
  // tel:, sms:) goes to that app once the delegate allows it, and the page
  // stays; a javascript: link runs its script in the page, as a browser
  // runs it, asking no one and waiting for no answer.
  void followLink(const std::string& address);
  // Carries out the steps of the life's cell for `event`.
  void apply(std::uint32_t steps, const WebPageEvent& event);
  // The load failed, for `reason`.
  void fail(const std::string& reason);
  // Navigates within the page shown when `url` (or the history entry
  // `historyTarget`) names it with a fragment and the life says a page is
  // drawn; false for any other navigation, which loads.
  bool navigateWithinPage(const std::string& url, UIWebViewNavigationType type, int historyTarget);
  // Moves the history to the section link's entry and scrolls to its anchor.
  void scrollWithin(const WebPageTarget& target);
  void fetch(const std::string& url, int redirects, std::uint64_t generation, int historyTarget);
  void fetched(const std::string& url, int redirects, std::uint64_t generation, int historyTarget,
               net::HttpResult& result);
  void sendPage(const std::string& url, std::string body, int historyTarget);
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  // An engine for a load in `process`: the page process `started` ahead
  // when given, else one started now.
  std::shared_ptr<Engine> startEngine(WebPageProcessBudget::Process process,
                                      std::unique_ptr<WebPageProcess> started);
  // Sends the load waiting to a new engine, in `process` (`started` ahead,
  // or none yet).
  void startLoad(WebPageProcessBudget::Process process, std::unique_ptr<WebPageProcess> started = nullptr);
  // Sends what the scroll view asked to the page shown's engine (or ends
  // the request when it no longer runs).
  void sendViewRequest();
  // Whether this view's loads take a page process started ahead.
  bool keepsProcessAhead() const;
  // The engine numbered `number` when it is the shown or the loading one.
  std::shared_ptr<Engine> engineNumbered(std::uint64_t number) const;
  // The channel of the page shown, or null once it ended (its end is then
  // on its way to engineEnded).
  WebPageChannel* liveChannel() const;
  WebPageHeader nextHeader(std::uint32_t page) { return {page, ++sequence_}; }
  void received(const Engine& engine, WebPageFrame frame);
  void receivedFrame(const Engine& engine, const WebPageFrame& frame);
  void replied(const WebPageFrame& frame);
  void laidOut(const Engine& engine, const WebPageFrame& frame);
  // Shows the load's page laid out in place of what was.
  void showLoad();
  // Ends the load under way: its fetch, its engine (for `why`) and its
  // pictures.
  void endLoad(const std::string& why);
  // Ends what belongs to the page shown: its engine (for `why`), scripts
  // and pictures.
  void endShown(const std::string& why);
  void fetchPicture(const Engine& engine, const WebPageFrame& frame);
  void fetchPictures();
  void pictureFetched(std::uint32_t page, std::string url, const net::HttpResult& result);
  void sendNextPicture();
  // Drops the pictures asked so far, and starts afresh for `page`.
  void resetPictures(std::uint32_t page);
  // Finishes the load once the page is shown and its pictures have come.
  void finishIfLoaded();
  void answerBridgeCall(const Engine& engine, const WebPageFrame& frame);
  // An engine ended (or broke the protocol): what it served cannot be shown.
  void engineEnded(std::uint64_t number, const std::string& reason);
  // The page shown, as a page set aside keeps it.
  WebPageTarget shownTarget() const;
  // Drops what belongs to the page shown.
  void forgetShownPage();

  const UIWebViewSettings settings_;
  // The limits of a page's fetch (a redirect hop) and of a picture's.
  net::HttpSessionOptions pageLimits_;
  net::HttpSessionOptions pictureLimits_;
  std::shared_ptr<net::HttpTask> pageFetch_;  // the page's fetch under way, if any
  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::vector<std::string> history_;
  int historyIndex_ = -1;
  DocumentEntries documentEntries_;
  std::string title_;
  std::shared_ptr<WebPageScripts> scripts_;
  std::shared_ptr<WebPageView> pageView_;
  WebPageLife life_;
  std::optional<WaitingLoad> waitingLoad_;
  std::optional<WebPageLaidOut> laidOutPage_;  // the load's, until the life shows it
  ViewRequest viewRequest_;
  std::shared_ptr<Engine> shownEngine_;
  std::shared_ptr<Engine> loadingEngine_;
  std::uint64_t engines_ = 0;
  // The page shown's process ended and the page was set aside to load
  // afresh since the person last asked for a page: the next end of the
  // page shown's process shows the notice, not another reload.
  bool shownEndedOnce_ = false;
  std::uint32_t nextPage_ = 0;
  std::uint32_t sequence_ = 0;
  std::optional<Loading> loadingPage_;
  std::uint32_t shownPage_ = 0;  // 0: none
  Objects objects_;              // set on the page shown
  Pictures pictures_;
  std::optional<PictureInEngine> pictureInEngine_;
  std::set<std::uint32_t> viewRequests_;  // draws and layouts the scroll view asked, not yet answered
};

}  // namespace services
