#pragma once
// UIWebView: a web page view of the app's, whose pages WebKit loads, runs
// and draws in a page program apart from the app, one per page (by
// default the WebKit page host, WebPageProcess, on the app's display,
// WebPageDisplay): it fetches the page and everything in it, with the
// shared cookie store's cookies (and gives back the ones the page set),
// trusting the settings' extra certificate authority. The app keeps the
// back list of the pages shown, the delegate's calls, the scroll view
// (WebPageView) and the links' and controls' list. The delegate is asked
// about every navigation of a page's main frame: the load the app asks,
// each redirect hop of it (a refused hop fails the load), and every
// navigation the page shown starts (a tap on a link, a form, a script),
// which loads its address as a load of the view's (a form's body stays
// behind: its address loads by GET) in a process of its own while the page
// shown stays; a mail, phone or message link, once the delegate allows it,
// goes to the phone's app for it (UIApplication's openURL). A tap on the
// page is the page's (WebKit handles it as a person's tap: focus, check
// boxes, links, scripts), and the page is laid out anew once it handled it.
// A tap that leaves the page's focus where typing goes (a field of a text
// kind, a text area, an element the page made editable) makes the view
// first responder, so the keyboard shows and types into the page (its
// text, cut to WebPageWireLimits::kMostTypedBytes, the delete key as "\b",
// return as "\n", which submits a form as a navigation the delegate is
// asked about), the page laid out anew once it took each key; a tap that leaves the focus anywhere else, the page
// shown going or the view freed puts the keyboard away.
// A navigation within the page shown (a link to
// #name, the page's own address with a fragment, back to an entry such a
// navigation added) loads nothing: once the delegate allows it, the page
// scrolls to the element of that id or <a name> (the top for an empty or
// unknown fragment) and the history takes the address with its fragment,
// with no webViewDidStartLoad or webViewDidFinishLoad, as in a browser; a
// page loaded from an address with a fragment shows scrolled to it. A load
// finishes once WebKit's load event came (its pictures came or failed) and
// the page is laid out, or fails at the load's ceiling
// (WebPageCeilings::loadSeconds from when the load reached its process, on
// the app's clock); its address is the one it committed to, redirects
// followed.
//
// One engine serves one page: every load starts a new one (taking the
// page process started ahead for it, WebPageSpareProcess), and the engine
// of the page shown lives on until the new page is laid out, so nothing a
// load does (its stop, its ceiling, its failure, its process dying) reaches
// the page shown.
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
// scheme (file, data, the app's own) fails. A load WebKit cannot make
// fails with WebKit's error; the app goes on.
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
// whose page shown is set aside gives up the load beside it with its
// process. A view placed
// in no window yet holds its drawing: the app builds a screen before
// showing it.
//
// Every delegate call and bridge call runs on the main thread; replies of
// the engine reach it through the main queue. A load
// that is stopped or replaced by a newer one reports nothing more. A page's
// call of an app object is answered only when it comes from the engine and
// page the object was set on.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/webview/WebPageLife.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessBudget.h"
#include "platform/services/webview/WebPageScripts.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIView.h"

namespace uikit {
class UIScrollView;
}

namespace services {

class WebPageChannel;
class WebPageView;

class UIWebView;

// Why a load starts: the page program tells the app in the same numbers.
using UIWebViewNavigationType = WebPageNavigationType;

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
  // A certificate authority trusted besides the system's (local test peers),
  // as a PEM file of at most WebPageWireLimits::kMostCaPemBytes.
  std::string extraCaFile;
  // Where pages run: by default the page program, in a process of its own;
  // when set, the channel this makes (a test's stand-in for the program).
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
  // waits for it to start WebKit.
  bool pageProcessAhead = true;
};

class UIWebView : public uikit::UIView, public uikit::UIKeyInput, public WebPageProcessBudget::Member {
 public:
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
  enum class LoadStage { None, WaitingForProcess, InProcess };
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
  // shown (0 while none runs), and the
  // most resident memory it was seen to hold.
  int pageProcessId() const;
  std::int64_t pageProcessPeakMemoryBytes() const;
  // The scroll view the page is drawn in.
  std::shared_ptr<uikit::UIScrollView> scrollView() const;

  void layoutSubviews() override;
  void didMoveToWindow() override;

  // The keyboard's keys, sent to the page's focus while the view is first
  // responder. Only the page knows whether its field holds text: the
  // delete key always reaches it.
  bool hasText() const override { return true; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  double inputHeight() const override;
  bool canBecomeFirstResponder() const override { return liveChannel() != nullptr; }

  void giveUpPageProcess(WebPageProcessBudget::Process process) override;
  void pageProcessGranted(WebPageProcessBudget::Process process) override;

  // What WebPageScripts asks of the page numbered `page` (dropped unless it
  // is the page shown).
  void setPageObject(std::uint32_t page, const std::string& name,
                     const std::map<std::string, WebPageScripts::Function>& functions);
  bool callPageFunction(std::uint32_t page, const std::string& name, const std::vector<foundation::Value>& arguments);
  foundation::Value evaluateInPage(std::uint32_t page, const std::string& expression);

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder(uikit::UIResponder* next) override;

 private:
  // A page engine, serving one page: the one loading or the one shown. Its
  // process counts in the budget until it has gone, the engine dropped or not.
  struct Engine {
    ~Engine();
    void releaseProcess();

    std::unique_ptr<WebPageChannel> channel;
    std::uint64_t number = 0;  // a frame or an end of an engine dropped is dropped
    WebPageProcessBudget::Process process = 0;
    // The process started ahead, taken for a load, and whether anything
    // came from it since.
    bool tookTheSpare = false;
    bool heard = false;
  };
  // A page sent to the engine, shown once its reply comes.
  struct Loading {
    std::uint32_t page = 0;
    std::uint32_t sequence = 0;
    std::string url;  // what it asked, then the address it committed to
    int historyTarget = -1;
    bool committed = false;
  };
  using Objects = std::map<std::string, std::map<std::string, WebPageScripts::Function>>;

  // The entries of the history that name the page shown: the one it was
  // shown for, and from it on those its fragment navigations added.
  struct DocumentEntries {
    std::uint32_t page = 0;
    int first = -1;
  };

  // A load waiting for a page process.
  struct WaitingLoad {
    std::string url;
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
  // A tap on a link or control of the page shown, at `point` of the page:
  // an address another app of the phone takes (mailto:, tel:, sms:) goes to
  // that app once the delegate allows it, and the page stays; anything
  // else is a tap on the page there.
  void linkTapped(const std::string& address, uikit::CGPoint point);
  // A tap at `point` (page points) on the page shown, for WebKit to handle.
  void tapPage(uikit::CGPoint point);
  // Text typed into the page shown's focus.
  void typeIntoPage(const std::string& text);
  // Sends a tap or typing to the page shown, answered once it handled it.
  void sendInput(const WebPageFrame& frame);
  // The page handled a tap or typing (`done` its reply): it is laid out
  // anew, and after a tap the keyboard follows the focus.
  void inputHandled(const Engine& engine, WebPageKind kind, const WebPageFrame& done);
  // Whether the navigation `engine` asks for is used there (the delegate is
  // asked about its page's main frame; the page shown's other documents
  // load in a process of their own, and it stays).
  bool decideNavigation(const Engine& engine, const WebPageNavigate& navigate);
  void navigationAsked(const Engine& engine, const WebPageFrame& frame);
  // The load's address after its redirects.
  void committed(const Engine& engine, const WebPageFrame& frame);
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
  // Hands the load of `url` to a page process, once one is free.
  void sendPage(const std::string& url, int historyTarget);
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
  void received(Engine& engine, WebPageFrame frame);
  void receivedFrame(const Engine& engine, const WebPageFrame& frame);
  void replied(const Engine& engine, const WebPageFrame& frame);
  void laidOut(const Engine& engine, const WebPageFrame& frame);
  // Shows the load's page laid out in place of what was.
  void showLoad();
  // Ends the load under way: its wait for a process, its engine (for `why`).
  void endLoad(const std::string& why);
  // Ends what belongs to the page shown: its engine (for `why`) and scripts.
  void endShown(const std::string& why);
  void answerBridgeCall(const Engine& engine, const WebPageFrame& frame);
  // An engine ended (or broke the protocol): what it served cannot be shown.
  void engineEnded(std::uint64_t number, const std::string& reason);
  // The text of `script`'s value in the page numbered `page` (as the phone
  // gives it: a string as is, a number or truth as its text, anything else
  // empty); none when the page does not answer within the wait.
  std::optional<std::string> evaluatedText(std::uint32_t page, const std::string& script);
  // The page shown, as a page set aside keeps it.
  WebPageTarget shownTarget() const;
  // Drops what belongs to the page shown.
  void forgetShownPage();

  const UIWebViewSettings settings_;
  const std::string extraCaPem_;  // settings_.extraCaFile's certificates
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
  std::set<std::uint32_t> viewRequests_;  // draws and layouts the scroll view asked, not yet answered
  std::map<std::uint32_t, WebPageKind> inputs_;  // taps and typing on the page shown, not yet handled
};

}  // namespace services
