#include "platform/services/webview/UIWebView.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/HttpSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebURL.h"

namespace services {
namespace {

constexpr long kFirstRedirectStatus = 300;
constexpr long kLastRedirectStatus = 399;

bool isScriptType(const xmlChar* type) {
  if (!type) return true;
  const std::string text = asciiLowerCased(reinterpret_cast<const char*>(type));
  return text.empty() || text.find("javascript") != std::string::npos;
}

std::string contentOf(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Collects the title and the inline scripts of the tree, in document order.
// Scripts with a "src" are not fetched.
void collect(xmlNode* node, std::string& title, std::vector<std::string>& scripts) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      const std::string name = asciiLowerCased(reinterpret_cast<const char*>(node->name));
      if (name == "title" && title.empty()) title = contentOf(node);
      if (name == "script" && !xmlHasProp(node, BAD_CAST "src")) {
        xmlChar* type = xmlGetProp(node, BAD_CAST "type");
        if (isScriptType(type)) scripts.push_back(contentOf(node));
        xmlFree(type);
      }
    }
    collect(node->children, title, scripts);
  }
}

}  // namespace

UIWebView::UIWebView(UIWebViewSettings settings) : settings_(std::move(settings)) {
  net::HttpSessionOptions options;
  options.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
  options.noDataTimeoutSeconds = settings_.noDataTimeoutSeconds;
  options.requestTimeoutSeconds = settings_.requestTimeoutSeconds;
  options.maxReplyBytes = settings_.maxPageBytes;
  options.extraCaFile = settings_.extraCaFile;
  session_ = std::make_unique<net::HttpSession>(options);
}

UIWebView::~UIWebView() = default;

std::string UIWebView::currentURL() const {
  return historyIndex_ >= 0 ? history_[static_cast<std::size_t>(historyIndex_)] : std::string();
}

void UIWebView::loadRequest(const std::string& url) { start(url, UIWebViewNavigationType::Other, -1); }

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
      Page page{url, {}, {}};
      htmlDocPtr document =
          htmlReadMemory(result.body.data(), static_cast<int>(result.body.size()), url.c_str(), nullptr,
                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
      if (document) {
        collect(xmlDocGetRootElement(document), page.title, page.scripts);
        xmlFreeDoc(document);
      }
      self->show(std::move(page), historyTarget);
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
  title_ = page.title;
  context_ = std::make_shared<JSContext>(settings_.scriptLimits);
  const std::uint64_t generation = generation_;
  for (const std::string& script : page.scripts) {
    const bool ran = context_->evaluateScript(script);
    if (generation != generation_) return;  // a script's caller moved on
    if (!ran && context_->budgetSpent() != JSContext::Budget::None) {
      // The page's scripts stop there; the page stays as far as it came.
      fail("page script stopped: " + context_->lastError());
      return;
    }
  }
  loading_ = false;
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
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
