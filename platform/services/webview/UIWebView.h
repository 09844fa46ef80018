#pragma once
// UIWebView: a web page view of our own. A page is fetched over HTTP(S),
// following redirects hop by hop (the delegate may refuse any hop), with the
// shared cookie store's cookies; its HTML is parsed with libxml2's HTML
// parser and its inline scripts run, in document order, in a new script
// context (JSContext) for every page. It keeps a back list of the pages
// shown. The page, with what its scripts wrote into the document while it
// loaded (document.write), is laid out and drawn in the view's scroll view
// (WebPageView); a tap on a link loads its address as a link click, which
// the delegate is asked about like every other request.
//
// Only http and https are loaded: a load or a redirect hop to any other
// scheme (file, data, the app's own) fails once the delegate has seen it.
// A page larger than its limit, or a fetch past its time limits, fails the
// load. A page script that spends its time or memory budget stops, and the
// load fails with the budget's error; the app goes on.
//
// Every delegate call and script runs on the main thread; replies of the
// fetches reach it through the main queue. A load that is stopped or replaced
// by a newer one reports nothing more.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/webview/JSContext.h"
#include "platform/uikit/UIView.h"

namespace net {
class HttpSession;
}

namespace uikit {
class UIScrollView;
}

namespace services {

class WebPageMarkup;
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
  // The script context of the page shown; a new one for every page.
  std::shared_ptr<JSContext> scriptContext() const { return context_; }
  // Runs `script` in the page and answers its value as text.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The scroll view the page is drawn in.
  std::shared_ptr<uikit::UIScrollView> scrollView() const;

  void layoutSubviews() override;

 private:
  struct Page {
    std::string url;
    std::shared_ptr<WebPageMarkup> markup;
  };

  void start(const std::string& url, UIWebViewNavigationType type, int historyTarget);
  void fetch(const std::string& url, int redirects, std::uint64_t generation, int historyTarget);
  void show(Page page, int historyTarget);
  void draw(const Page& page);
  void fail(const std::string& error);
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  const UIWebViewSettings settings_;
  std::unique_ptr<net::HttpSession> session_;
  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::vector<std::string> history_;
  int historyIndex_ = -1;
  std::string title_;
  std::shared_ptr<JSContext> context_;
  std::shared_ptr<WebPageView> pageView_;
  bool loading_ = false;
  std::uint64_t generation_ = 0;  // a reply of an older load is dropped
};

}  // namespace services
