#include "platform/services/webview/UIWebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/net/HttpSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebPageLimits.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/WebURL.h"

namespace services {
namespace {

constexpr long kFirstRedirectStatus = 300;
constexpr long kLastRedirectStatus = 399;
constexpr const char* kBrokenEngine = "the page process broke the protocol";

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

int UIWebView::pageProcessId() const { return channel_ ? channel_->processId() : 0; }

std::int64_t UIWebView::pageProcessPeakMemoryBytes() const { return channel_ ? channel_->peakMemoryBytes() : 0; }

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
  loadingPage_.reset();
  finishPending_ = false;
}

void UIWebView::start(const std::string& url, UIWebViewNavigationType type, int historyTarget) {
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return;
  const std::uint64_t generation = ++generation_;
  loadingPage_.reset();
  finishPending_ = false;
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
    foundation::DispatchQueue::main()->async([weak, url, redirects, generation, historyTarget, result]() mutable {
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
      self->sendPage(url, std::move(result.body), historyTarget);
    });
  });
}

WebPageChannel& UIWebView::channel() {
  if (channel_ && !channel_->ended()) return *channel_;
  if (settings_.pageChannel) {
    channel_ = settings_.pageChannel();
  } else {
    channel_ = std::make_unique<WebPageProcess>(settings_.pageCeilings);
  }
  const std::uint64_t number = ++channelNumber_;
  const std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  channel_->setHandlers(
      [weak, number](WebPageFrame frame) {
        const auto self = weak.lock();
        if (self && number == self->channelNumber_) self->received(std::move(frame));
      },
      [weak, number](const std::string& reason) {
        const auto self = weak.lock();
        if (self && number == self->channelNumber_) self->engineEnded(reason);
      });
  const auto request = [weak](WebPageKind kind) {
    return [weak, kind](const WebPageViewport& viewport) {
      const auto self = weak.lock();
      if (!self || self->shownPage_ == 0) return;
      if (WebPageChannel* live = self->liveChannel()) {
        live->send(encodeViewportRequest(kind, self->nextHeader(self->shownPage_), viewport));
      }
    };
  };
  pageView_->setRequests(request(WebPageKind::Draw), request(WebPageKind::Resize));
  pageView_->setLinkHandler([weak](const std::string& address) {
    if (const auto self = weak.lock()) self->start(address, UIWebViewNavigationType::LinkClicked, -1);
  });
  return *channel_;
}

void UIWebView::sendPage(const std::string& url, std::string body, int historyTarget) {
  layoutIfNeeded();  // the page is laid out at the view's width
  Loading loading{++nextPage_, url, historyTarget};
  WebPageLoad load{url, std::move(body), pageView_->viewport(), settings_.scriptLimits.timeBudgetSeconds,
                   settings_.scriptLimits.memoryBudgetBytes};
  pictureQueue_.clear();
  pictureRequests_.clear();
  picturesAsked_ = 0;
  loadingPage_ = loading;
  channel().send(encodeLoad(nextHeader(loading.page), load));
}

void UIWebView::received(WebPageFrame frame) {
  if (WebPageHeader header; isReply(frame.kind) && WebPageReader(frame).header(header)) {
    pictureRequests_.erase(header.sequence);
  }
  receivedFrame(frame);
  finishIfLoaded();
}

void UIWebView::receivedFrame(const WebPageFrame& frame) {
  switch (frame.kind) {
    case WebPageKind::LaidOut:
      laidOut(frame);
      return;
    case WebPageKind::Drawn: {
      WebPageHeader header;
      std::optional<WebPageTile> tile = decodeDrawn(frame, header);
      if (!tile) return engineEnded(kBrokenEngine);
      if (header.page == shownPage_) pageView_->showTile(std::move(*tile));
      return;
    }
    case WebPageKind::NeedPicture:
      fetchPicture(frame);
      return;
    case WebPageKind::BridgeCall:
      answerBridgeCall(frame);
      return;
    case WebPageKind::Done:
    case WebPageKind::Evaluated:
      return;  // a reply that changes nothing shown, or one that came too late
    default:
      engineEnded(kBrokenEngine);
  }
}

void UIWebView::laidOut(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageLaidOut> page = decodeLaidOut(frame, header);
  if (!page) return engineEnded(kBrokenEngine);
  if (loadingPage_ && header.page == loadingPage_->page) {
    const Loading loading = *loadingPage_;
    loadingPage_.reset();
    pageShown(loading, *page);
    return;
  }
  if (header.page == shownPage_) pageView_->updatePage(*page);
}

void UIWebView::pageShown(const Loading& loading, const WebPageLaidOut& page) {
  if (loading.historyTarget < 0) {
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(loading.url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  } else {
    historyIndex_ = loading.historyTarget;
    history_[static_cast<std::size_t>(historyIndex_)] = loading.url;
  }
  title_ = page.title;
  shownPage_ = loading.page;
  objects_.clear();
  scripts_ = std::make_shared<WebPageScripts>(std::static_pointer_cast<UIWebView>(shared_from_this()), shownPage_);
  pageView_->showPage(page);
  if (!page.scriptError.empty()) {
    fail(page.scriptError);
    return;
  }
  finishPending_ = true;
}

void UIWebView::finishIfLoaded() {
  if (!finishPending_ || fetchingPicture_ || !pictureQueue_.empty() || !pictureRequests_.empty()) return;
  finishPending_ = false;
  loading_ = false;
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fetchPicture(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<std::string> url = decodeTextMessage(frame, header, WebPageWireLimits::kMostAddressBytes);
  if (!url) return engineEnded(kBrokenEngine);
  const bool current = (loadingPage_ && header.page == loadingPage_->page) || header.page == shownPage_;
  // The engine asks each picture once, up to the page's limit; pages load
  // web pictures only, never the phone's own files.
  if (!current || picturesAsked_ >= WebPageLimits::kMostPictures || !isWebAddress(*url)) return;
  ++picturesAsked_;
  pictureQueue_.push_back(*url);
  fetchNextPicture();
}

void UIWebView::fetchNextPicture() {
  // One picture at a time: the app never holds more than one picture's bytes.
  if (fetchingPicture_ || pictureQueue_.empty()) return;
  fetchingPicture_ = true;
  const std::string url = pictureQueue_.front();
  pictureQueue_.erase(pictureQueue_.begin());
  const std::uint32_t page = loadingPage_ ? loadingPage_->page : shownPage_;
  net::HttpRequestOptions request;
  if (const std::string cookie = HTTPCookieStorage::sharedHTTPCookieStorage()->cookieHeaderForURL(url);
      !cookie.empty()) {
    request.headers.push_back("Cookie: " + cookie);
  }
  const std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  session_->get(url, request, [weak, url, page](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
    foundation::DispatchQueue::main()->async([weak, url, page, result]() mutable {
      const auto self = weak.lock();
      if (!self) return;
      self->fetchingPicture_ = false;
      const bool current = (self->loadingPage_ && page == self->loadingPage_->page) || page == self->shownPage_;
      if (WebPageChannel* live = self->liveChannel(); current && live) {
        WebPagePicture picture{url, result.ok() ? std::move(result.body) : std::string(), self->pageView_->viewport()};
        const WebPageHeader header = self->nextHeader(page);
        self->pictureRequests_.insert(header.sequence);
        live->send(encodePicture(header, picture));
      }
      self->fetchNextPicture();
      self->finishIfLoaded();
    });
  });
}

void UIWebView::answerBridgeCall(const WebPageFrame& frame) {
  const std::optional<WebPageBridgeCall> call = decodeBridgeCall(frame);
  if (!call) return engineEnded(kBrokenEngine);
  std::string answer;
  // Only the page shown reaches the objects set on it.
  const auto object = objects_.find(call->object);
  if (object != objects_.end() && call->page == shownPage_) {
    const auto member = object->second.find(call->member);
    if (member != object->second.end()) {
      const foundation::Value value = member->second(wireValue(call->arguments).arrayValue());
      if (!value.isNull()) answer = wireJSON(value);
    }
  }
  if (answer.size() > WebPageWireLimits::kMostJSONBytes) answer.clear();
  if (WebPageChannel* live = liveChannel()) live->send(encodeBridgeAnswer(call->call, answer));
}

void UIWebView::engineEnded(const std::string& reason) {
  if (channel_) channel_->end(reason);
  const bool showing = loadingPage_ || shownPage_ != 0;
  loadingPage_.reset();
  shownPage_ = 0;
  scripts_.reset();
  objects_.clear();
  pictureQueue_.clear();
  pictureRequests_.clear();
  finishPending_ = false;
  if (!showing) return;
  pageView_->showCannotShow();
  fail(reason);
}

void UIWebView::fail(const std::string& error) {
  loading_ = false;
  finishPending_ = false;
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void UIWebView::setPageObject(std::uint32_t page, const std::string& name,
                              const std::map<std::string, WebPageScripts::Function>& functions) {
  using L = WebPageWireLimits;
  if (page != shownPage_ || name.size() > L::kMostNameBytes || functions.size() > L::kMostMembers) return;
  WebPageObject object{name, {}};
  for (const auto& [member, function] : functions) {
    if (member.size() > L::kMostNameBytes) return;
    object.members.push_back(member);
  }
  WebPageChannel* live = liveChannel();
  if (!live) return;
  objects_[name] = functions;
  live->send(encodeObject(nextHeader(page), object));
}

bool UIWebView::callPageFunction(std::uint32_t page, const std::string& name,
                                 const std::vector<foundation::Value>& arguments) {
  using L = WebPageWireLimits;
  WebPageChannel* live = liveChannel();
  if (page != shownPage_ || !live || name.size() > L::kMostNameBytes || arguments.size() > L::kMostArguments) {
    return false;
  }
  WebPageCall call{name, {}};
  for (const foundation::Value& argument : arguments) {
    call.arguments.push_back(wireJSON(argument));
    if (call.arguments.back().size() > L::kMostJSONBytes) return false;
  }
  live->send(encodeCall(nextHeader(page), call));
  return true;
}

foundation::Value UIWebView::evaluateInPage(std::uint32_t page, const std::string& expression) {
  WebPageChannel* live = liveChannel();
  if (page != shownPage_ || !live || expression.size() > WebPageWireLimits::kMostScriptBytes) return {};
  const WebPageHeader header = nextHeader(page);
  const std::optional<WebPageFrame> reply = live->request(
      encodeTextMessage(WebPageKind::Evaluate, header, expression), header.sequence, settings_.evaluateWaitSeconds);
  if (!reply || reply->kind != WebPageKind::Evaluated) return {};
  WebPageHeader answered;
  const std::optional<std::string> json = decodeTextMessage(*reply, answered, WebPageWireLimits::kMostJSONBytes);
  return json ? wireValue(*json) : foundation::Value();
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  const foundation::Value value = evaluateInPage(shownPage_, script);
  if (value.isString()) return value.stringValue();
  return wireJSON(value);
}

}  // namespace services
