#include "platform/services/webview/UIWebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/HttpSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebPageMarkup.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/WebURL.h"

namespace services {
namespace {

constexpr long kFirstRedirectStatus = 300;
constexpr long kLastRedirectStatus = 399;

}  // namespace

UIWebView::UIWebView(UIWebViewSettings settings)
    : settings_(std::move(settings)), pageView_(std::make_shared<WebPageView>()) {
  net::HttpSessionOptions options;
  options.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
  options.noDataTimeoutSeconds = settings_.noDataTimeoutSeconds;
  options.requestTimeoutSeconds = settings_.requestTimeoutSeconds;
  options.maxReplyBytes = settings_.maxPageBytes;
  options.extraCaFile = settings_.extraCaFile;
  session_ = std::make_unique<net::HttpSession>(options);
  addSubview(pageView_);
}

UIWebView::~UIWebView() = default;

std::string UIWebView::currentURL() const {
  return historyIndex_ >= 0 ? history_[static_cast<std::size_t>(historyIndex_)] : std::string();
}

void UIWebView::loadRequest(const std::string& url) { start(url, UIWebViewNavigationType::Other, -1); }

std::shared_ptr<uikit::UIScrollView> UIWebView::scrollView() const { return pageView_; }

void UIWebView::layoutSubviews() { pageView_->setFrame(bounds()); }

void UIWebView::reload() {
  if (historyIndex_ >= 0) start(currentURL(), UIWebViewNavigationType::Reload, historyIndex_);
}

void UIWebView::goBack() {
  if (canGoBack()) {
    start(history_[static_cast<std::size_t>(historyIndex_ - 1)], UIWebViewNavigationType::BackForward,
          historyIndex_ - 1);
  }
}

void UIWebView::stopLoading() {
  ++generation_;
  loading_ = false;
}

void UIWebView::start(const std::string& url, UIWebViewNavigationType type, int historyTarget) {
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return;
  const std::uint64_t generation = ++generation_;
  if (!isWebAddress(url)) {
    fail("unsupported address: " + url);
    return;
  }
  loading_ = true;
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (generation == generation_) fetch(url, 0, generation, historyTarget);
}

void UIWebView::fetch(const std::string& url, int redirects, std::uint64_t generation, int historyTarget) {
  net::HttpRequestOptions request;
  request.followRedirects = false;
  if (const std::string cookie = HTTPCookieStorage::sharedHTTPCookieStorage()->cookieHeaderForURL(url);
      !cookie.empty()) {
    request.headers.push_back("Cookie: " + cookie);
  }
  std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  session_->get(url, request, [weak, url, redirects, generation, historyTarget](
                                  std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
    foundation::DispatchQueue::main()->async([weak, url, redirects, generation, historyTarget, result] {
      auto self = weak.lock();
      if (!self || generation != self->generation_) return;
      if (const std::string cookies = result.header("set-cookie"); !cookies.empty()) {
        HTTPCookieStorage::sharedHTTPCookieStorage()->setCookiesFromHeader(cookies, url);
      }
      if (result.error == net::HttpResult::Error::Transport || result.error == net::HttpResult::Error::Cancelled ||
          result.error == net::HttpResult::Error::TooLarge) {
        self->fail(result.errorDescription);
        return;
      }
      const std::string location = result.header("location");
      if (result.status >= kFirstRedirectStatus && result.status <= kLastRedirectStatus && !location.empty()) {
        const std::string next = resolveWebURL(url, location);
        if (next.empty() || redirects >= self->settings_.maxRedirects) {
          self->fail("redirect refused: " + location);
          return;
        }
        if (auto d = self->delegate();
            d && !d->webViewShouldStartLoadWithRequest(*self, next, UIWebViewNavigationType::Redirect)) {
          self->fail("redirect refused: " + next);
          return;
        }
        if (generation != self->generation_) return;
        if (!isWebAddress(next)) {
          self->fail("redirect refused: " + next);
          return;
        }
        if (generation == self->generation_) self->fetch(next, redirects + 1, generation, historyTarget);
        return;
      }
      self->show(Page{url, std::make_shared<WebPageMarkup>(result.body, url)}, historyTarget);
    });
  });
}

void UIWebView::show(Page page, int historyTarget) {
  if (historyTarget < 0) {
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(page.url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  } else {
    historyIndex_ = historyTarget;
    history_[static_cast<std::size_t>(historyIndex_)] = page.url;
  }
  title_ = page.markup->title();
  context_ = std::make_shared<JSContext>(settings_.scriptLimits);
  WebDocumentWriter writer;
  writer.installIn(*context_);
  const std::uint64_t generation = generation_;
  const std::vector<std::string>& scripts = page.markup->scripts();
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const bool ran = context_->evaluateScript(scripts[i]);
    if (generation != generation_) return;  // a script's caller moved on
    page.markup->insertAfterScript(i, writer.take());
    if (!ran && context_->budgetSpent() != JSContext::Budget::None) {
      // The page's scripts stop there; the page stays as far as it came.
      draw(page);
      fail("page script stopped: " + context_->lastError());
      return;
    }
  }
  draw(page);
  loading_ = false;
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::draw(const Page& page) {
  const std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  pageView_->setLinkHandler([weak](const std::string& address) {
    if (const auto self = weak.lock()) self->start(address, UIWebViewNavigationType::LinkClicked, -1);
  });
  layoutIfNeeded();  // the page is laid out at the view's width
  const std::string html = page.markup->html();
  pageView_->showPage(html, page.url, page.markup->cut());
}

void UIWebView::fail(const std::string& error) {
  loading_ = false;
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  if (!context_) return {};
  const foundation::Value value = context_->evaluate(script);
  if (value.isString()) return value.stringValue();
  if (value.isNull()) return {};
  return foundation::JSONSerialization::dataWithJSONObject(value).text;
}

}  // namespace services
