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
// like every other request. A load finishes once the page is laid out and
// the pictures it asked for while loading have come (or failed), as a
// browser's load event waits for them.
//
// The main thread never waits on the engine, but for
// stringByEvaluatingJavaScriptFromString and WebPageScripts::evaluate, at
// most evaluateWaitSeconds: a load ends when the engine's reply comes, and a
// part of the page not drawn yet stays blank until it is. A page engine that
// passes its ceilings of memory or time (WebPageCeilings), crashes or is
// killed is ended: the view shows that the page cannot be shown, the
// delegate hears webViewDidFailLoadWithError, and the next load starts a new
// engine.
//
// Only http and https are loaded: a load or a redirect hop to any other
// scheme (file, data, the app's own) fails once the delegate has seen it.
// A page larger than its limit, or a fetch past its time limits, fails the
// load. A page script that spends its time or memory budget stops, and the
// load fails with the budget's error; the app goes on.
//
// Every delegate call and bridge call runs on the main thread; replies of
// the fetches and of the engine reach it through the main queue. A load
// that is stopped or replaced by a newer one reports nothing more.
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

#include "platform/services/webview/JSContext.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageScripts.h"
#include "platform/services/webview/WebPageWire.h"
#include "platform/uikit/UIView.h"

namespace net {
class HttpSession;
}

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
  virtual bool webViewShouldStartLoadWithRequest(UIWebView&, const std::string& /*url*/,
                                                 UIWebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView&) {}
  virtual void webViewDidFinishLoad(UIWebView&) {}
  virtual void webViewDidFailLoadWithError(UIWebView&, const std::string& /*error*/) {}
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
};

class UIWebView : public uikit::UIView {
 public:
  explicit UIWebView(UIWebViewSettings settings = {});
  ~UIWebView() override;

  void setDelegate(const std::weak_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

  void loadRequest(const std::string& url);
  void reload();
  void stopLoading();
  void goBack();
  bool canGoBack() const { return historyIndex_ > 0; }
  bool isLoading() const { return loading_; }

  // The address of the page shown (after its redirects); empty before one.
  std::string currentURL() const;
  // The text of the page's <title>.
  const std::string& pageTitle() const { return title_; }
  // The scripts of the page shown; new for every page.
  std::shared_ptr<WebPageScripts> scriptContext() const { return scripts_; }
  // Runs `script` in the page and answers its value as text (empty when
  // the page does not answer within evaluateWaitSeconds).
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The page process's id (0 while none runs, or when pages run in this
  // process) and the most resident memory it was seen to hold.
  int pageProcessId() const;
  std::int64_t pageProcessPeakMemoryBytes() const;
  // The scroll view the page is drawn in.
  std::shared_ptr<uikit::UIScrollView> scrollView() const;

  void layoutSubviews() override;

  // What WebPageScripts asks of the page numbered `page` (dropped unless it
  // is the page shown).
  void setPageObject(std::uint32_t page, const std::string& name,
                     const std::map<std::string, WebPageScripts::Function>& functions);
  bool callPageFunction(std::uint32_t page, const std::string& name, const std::vector<foundation::Value>& arguments);
  foundation::Value evaluateInPage(std::uint32_t page, const std::string& expression);

 private:
  // A page sent to the engine, shown once its reply comes.
  struct Loading {
    std::uint32_t page = 0;
    std::string url;
    int historyTarget = -1;
  };
  using Objects = std::map<std::string, std::map<std::string, WebPageScripts::Function>>;

  void start(const std::string& url, UIWebViewNavigationType type, int historyTarget);
  void fetch(const std::string& url, int redirects, std::uint64_t generation, int historyTarget);
  void sendPage(const std::string& url, std::string body, int historyTarget);
  void fail(const std::string& error);
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  // The engine, started anew when there is none or the last one ended.
  WebPageChannel& channel();
  // The engine of the page shown, or null once it ended (its end is then
  // on its way to engineEnded).
  WebPageChannel* liveChannel() const { return channel_ && !channel_->ended() ? channel_.get() : nullptr; }
  WebPageHeader nextHeader(std::uint32_t page) { return {page, ++sequence_}; }
  void received(WebPageFrame frame);
  void receivedFrame(const WebPageFrame& frame);
  void laidOut(const WebPageFrame& frame);
  void pageShown(const Loading& loading, const WebPageLaidOut& page);
  void fetchPicture(const WebPageFrame& frame);
  void fetchNextPicture();
  // Finishes the load once the page is shown and its pictures have come.
  void finishIfLoaded();
  void answerBridgeCall(const WebPageFrame& frame);
  // The engine ended (or broke the protocol): the page cannot be shown.
  void engineEnded(const std::string& reason);

  const UIWebViewSettings settings_;
  std::unique_ptr<net::HttpSession> session_;
  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::vector<std::string> history_;
  int historyIndex_ = -1;
  std::string title_;
  std::shared_ptr<WebPageScripts> scripts_;
  std::shared_ptr<WebPageView> pageView_;
  bool loading_ = false;
  std::uint64_t generation_ = 0;  // a reply of an older load is dropped
  std::unique_ptr<WebPageChannel> channel_;
  std::uint64_t channelNumber_ = 0;  // an older engine's end is dropped
  std::uint32_t nextPage_ = 0;
  std::uint32_t sequence_ = 0;
  std::optional<Loading> loadingPage_;
  std::uint32_t shownPage_ = 0;  // 0: none
  Objects objects_;              // set on the page shown
  std::vector<std::string> pictureQueue_;  // asked by the page shown or loading, fetched one at a time
  int picturesAsked_ = 0;
  bool fetchingPicture_ = false;
  std::set<std::uint32_t> pictureRequests_;  // pictures sent, not yet answered
  bool finishPending_ = false;               // the page shown waits for its pictures
};

}  // namespace services
