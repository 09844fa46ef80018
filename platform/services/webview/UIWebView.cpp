#include "platform/services/webview/UIWebView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HttpSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebPageNetwork.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/engine/WebURL.h"

namespace services {
namespace {

constexpr long kFirstRedirectStatus = 300;
constexpr long kLastRedirectStatus = 399;
constexpr const char* kBrokenEngine = "the page process broke the protocol";
constexpr const char* kSetAside = "the page process was ended to make room for another page";

// The site an address belongs to: one engine serves one site.
std::string siteOf(const std::string& url) {
  const WebURLParts parts = parseWebURL(url);
  return parts.scheme + "://" + parts.host;
}

}  // namespace

UIWebView::UIWebView(UIWebViewSettings settings)
    : settings_(std::move(settings)), pageView_(std::make_shared<WebPageView>()) {
  pageLimits_.connectTimeoutSeconds = settings_.connectTimeoutSeconds;
  pageLimits_.noDataTimeoutSeconds = settings_.noDataTimeoutSeconds;
  pageLimits_.requestTimeoutSeconds = settings_.requestTimeoutSeconds;
  pageLimits_.maxReplyBytes = settings_.maxPageBytes;
  pageLimits_.extraCaFile = settings_.extraCaFile;
  pictureLimits_ = pageLimits_;
  pictureLimits_.requestTimeoutSeconds = settings_.pictureTimeoutSeconds;
  pictureLimits_.noDataTimeoutSeconds = std::min(settings_.noDataTimeoutSeconds, settings_.pictureTimeoutSeconds);
  addSubview(pageView_);
}

UIWebView::~UIWebView() {
  if (ceiling_) ceiling_->invalidate();
  // The network is shared: what this view asked ends with it.
  WebPageNetwork::session().cancel(pageFetch_);
  resetPictures(0);
}

std::string UIWebView::currentURL() const {
  return historyIndex_ >= 0 ? history_[static_cast<std::size_t>(historyIndex_)] : std::string();
}

void UIWebView::loadRequest(const std::string& url) { start(url, UIWebViewNavigationType::Other, -1); }

std::shared_ptr<uikit::UIScrollView> UIWebView::scrollView() const { return pageView_; }

int UIWebView::pageProcessId() const {
  const auto& engine = loadingEngine_ ? loadingEngine_ : shownEngine_;
  return engine ? engine->channel->processId() : 0;
}

std::int64_t UIWebView::pageProcessPeakMemoryBytes() const {
  const auto& engine = loadingEngine_ ? loadingEngine_ : shownEngine_;
  return engine ? engine->channel->peakMemoryBytes() : 0;
}

void UIWebView::layoutSubviews() { pageView_->setFrame(bounds()); }

void UIWebView::didMoveToWindow() {
  const bool onScreen = window() != nullptr;
  hidden_ = !onScreen;
  pageView_->holdTiles(onScreen);
  WebPageProcessBudget& budget = WebPageProcessBudget::shared();
  if (!onScreen) {
    budget.hidden(std::static_pointer_cast<UIWebView>(shared_from_this()));
    return;
  }
  budget.shown(*this);
  if (setAside_) showAgain();
}

void UIWebView::giveUpPageProcess() {
  if (!shownEngine_ && !loadingEngine_) return;
  const bool wasLoading = loadingPage_.has_value();
  setAside_ = shownPage_ != 0;
  // Ending the engines kills their processes (their own threads reap them);
  // what they sent before is dropped, as no engine bears their numbers now.
  shownEngine_.reset();
  loadingEngine_.reset();
  WebPageProcessBudget::shared().released(*this);
  loadingPage_.reset();
  pictureInEngine_.reset();
  forgetShownPage();
  finishPending_ = false;
  if (!wasLoading) return;
  if (ceiling_) ceiling_->invalidate();
  fail(kSetAside);
}

void UIWebView::showAgain() {
  setAside_ = false;
  if (loading_ || historyIndex_ < 0) return;
  restore_ = Restore{historyIndex_, pageView_->contentOffset()};
  start(currentURL(), UIWebViewNavigationType::Reload, historyIndex_);
}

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
  abandonLoad();
  finishPending_ = false;
}

bool UIWebView::navigateWithinPage(const std::string& url, UIWebViewNavigationType type, int historyTarget) {
  if (shownPage_ == 0 || type == UIWebViewNavigationType::Reload) return false;
  const WebURLFragment target = splitWebURLFragment(url);
  const bool known = documentEntries_.page == shownPage_;
  const bool sameDocument = historyTarget >= 0
                                ? known && historyTarget >= documentEntries_.first && historyTarget <= historyIndex_
                                : target.hasFragment && !target.document.empty() &&
                                      target.document == splitWebURLFragment(currentURL()).document;
  if (!sameDocument) return false;
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return true;
  if (historyTarget >= 0) {
    historyIndex_ = historyTarget;
  } else {
    // Only pageShown and this function move the history: until this page's
    // first fragment navigation, its entry is the one shown.
    if (!known) documentEntries_ = {shownPage_, historyIndex_};
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  }
  pageView_->scrollToFragment(target.fragment);
  return true;
}

void UIWebView::start(const std::string& url, UIWebViewNavigationType type, int historyTarget) {
  if (navigateWithinPage(url, type, historyTarget)) return;
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return;
  const std::uint64_t generation = ++generation_;
  abandonLoad();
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
  request.limits = pageLimits_;
  if (const std::string cookie = HTTPCookieStorage::sharedHTTPCookieStorage()->cookieHeaderForURL(url);
      !cookie.empty()) {
    request.headers.push_back("Cookie: " + cookie);
  }
  std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  pageFetch_ = WebPageNetwork::session().get(
      url, request,
      [weak, url, redirects, generation, historyTarget](std::shared_ptr<net::HttpTask>, net::HttpResult& result) {
        // The page's bytes are moved, never copied, on their way to the engine.
        foundation::DispatchQueue::main()->async(
            [weak, url, redirects, generation, historyTarget, result = std::move(result)]() mutable {
              const auto self = weak.lock();
              if (self && generation == self->generation_) {
                self->fetched(url, redirects, generation, historyTarget, result);
              }
            });
      });
}

void UIWebView::fetched(const std::string& url, int redirects, std::uint64_t generation, int historyTarget,
                        net::HttpResult& result) {
  if (const std::string cookies = result.header("set-cookie"); !cookies.empty()) {
    HTTPCookieStorage::sharedHTTPCookieStorage()->setCookiesFromHeader(cookies, url);
  }
  if (result.error == net::HttpResult::Error::Transport || result.error == net::HttpResult::Error::Cancelled ||
      result.error == net::HttpResult::Error::TooLarge) {
    fail(result.errorDescription);
    return;
  }
  const std::string location = result.header("location");
  if (result.status >= kFirstRedirectStatus && result.status <= kLastRedirectStatus && !location.empty()) {
    const std::string next = resolveWebURL(url, location);
    if (next.empty() || redirects >= settings_.maxRedirects) {
      fail("redirect refused: " + location);
      return;
    }
    if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, next, UIWebViewNavigationType::Redirect)) {
      fail("redirect refused: " + next);
      return;
    }
    if (generation != generation_) return;
    if (!isWebAddress(next)) {
      fail("redirect refused: " + next);
      return;
    }
    fetch(next, redirects + 1, generation, historyTarget);
    return;
  }
  sendPage(url, std::move(result.body), historyTarget);
}

std::shared_ptr<UIWebView::Engine> UIWebView::engineFor(const std::string& url) {
  const std::string site = siteOf(url);
  if (shownEngine_ && shownEngine_->site == site && !shownEngine_->channel->ended()) {
    WebPageProcessBudget::shared().used(*this);
    return shownEngine_;
  }
  return startEngine(site);
}

std::shared_ptr<UIWebView::Engine> UIWebView::startEngine(const std::string& site) {
  auto engine = std::make_shared<Engine>();
  const std::shared_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  if (settings_.pageChannel) {
    engine->channel = settings_.pageChannel();
  } else {
    WebPageProcessBudget::shared().admit(self);
    engine->channel = std::make_unique<WebPageProcess>(settings_.pageCeilings, settings_.pageProgram);
  }
  engine->number = ++engines_;
  engine->site = site;
  const std::uint64_t number = engine->number;
  const std::weak_ptr<UIWebView> weak = self;
  engine->channel->setHandlers(
      [weak, number](WebPageFrame frame) {
        const auto self = weak.lock();
        // Held through the frame's handling, which may drop it.
        if (const auto engine = self ? self->engineNumbered(number) : nullptr) self->received(*engine, std::move(frame));
      },
      [weak, number](const std::string& reason) {
        if (const auto self = weak.lock()) self->engineEnded(number, reason);
      });
  const auto request = [weak](WebPageKind kind) {
    return [weak, kind](const WebPageViewport& viewport) {
      const auto self = weak.lock();
      if (!self) return;
      // A page set aside comes back when its view, on screen, asks to draw it.
      if (self->setAside_ && !self->hidden_) self->showAgain();
      if (self->shownPage_ == 0) return;
      if (WebPageChannel* live = self->liveChannel()) {
        const WebPageHeader header = self->nextHeader(self->shownPage_);
        self->viewRequests_.insert(header.sequence);
        live->send(encodeViewportRequest(kind, header, viewport));
      }
    };
  };
  pageView_->setRequests(request(WebPageKind::Draw), request(WebPageKind::Resize));
  pageView_->setLinkHandler([weak](const std::string& address) {
    if (const auto self = weak.lock()) self->start(address, UIWebViewNavigationType::LinkClicked, -1);
  });
  return engine;
}

std::shared_ptr<UIWebView::Engine> UIWebView::engineNumbered(std::uint64_t number) const {
  if (shownEngine_ && shownEngine_->number == number) return shownEngine_;
  if (loadingEngine_ && loadingEngine_->number == number) return loadingEngine_;
  return nullptr;
}

WebPageChannel* UIWebView::liveChannel() const {
  return shownEngine_ && !shownEngine_->channel->ended() ? shownEngine_->channel.get() : nullptr;
}

void UIWebView::sendPage(const std::string& url, std::string body, int historyTarget) {
  layoutIfNeeded();  // the page is laid out at the view's width
  loadingEngine_ = engineFor(url);
  const WebPageHeader header = nextHeader(++nextPage_);
  loadingPage_ = Loading{header.page, header.sequence, url, historyTarget};
  resetPictures(header.page);
  // The engine keeps the page shown until this one is laid out.
  const std::uint32_t keep = loadingEngine_ == shownEngine_ ? shownPage_ : 0;
  WebPageLoad load{url, std::move(body), pageView_->viewport(), settings_.scriptLimits.timeBudgetSeconds,
                   settings_.scriptLimits.memoryBudgetBytes, keep};
  loadingEngine_->channel->send(encodeLoad(header, std::move(load)));
  if (ceiling_) ceiling_->invalidate();
  const std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
  const std::uint64_t generation = generation_;
  ceiling_ = foundation::Timer::scheduledTimerWithTimeInterval(
      settings_.pageCeilings.loadSeconds, false, [weak, generation](foundation::Timer&) {
        const auto self = weak.lock();
        if (self && generation == self->generation_) self->ceilingReached();
      });
}

void UIWebView::abandonLoad() {
  if (ceiling_) ceiling_->invalidate();
  WebPageNetwork::session().cancel(pageFetch_);
  pageFetch_.reset();
  if (pictures_.page != shownPage_ || finishPending_) resetPictures(0);
  if (!loadingPage_) return;
  if (!loadingEngine_->channel->ended()) loadingEngine_->channel->send(encodeCancel(loadingPage_->page));
  loadingPage_.reset();
  // Another site's engine served only this page.
  if (loadingEngine_ != shownEngine_ && pictureInEngine_ && pictureInEngine_->engine == loadingEngine_->number) {
    pictureInEngine_.reset();
  }
  loadingEngine_.reset();
}

void UIWebView::ceilingReached() {
  if (loadingPage_) {
    const std::string reason = WebPageCeilings::tookLonger(settings_.pageCeilings.loadSeconds);
    abandonLoad();
    fail(reason);
    return;
  }
  if (finishPending_) finishLoad();
}

void UIWebView::received(const Engine& engine, WebPageFrame frame) {
  if (isReply(frame.kind)) replied(frame);
  receivedFrame(engine, frame);
  finishIfLoaded();
}

// What a reply ends besides what it carries: a picture in the engine, a
// draw or layout of the scroll view.
void UIWebView::replied(const WebPageFrame& frame) {
  WebPageHeader header;
  if (!WebPageReader(frame).header(header)) return;
  if (pictureInEngine_ && pictureInEngine_->sequence == header.sequence) {
    pictureInEngine_.reset();
    sendNextPicture();
    fetchPictures();
  }
  if (viewRequests_.erase(header.sequence) > 0 && frame.kind == WebPageKind::Done) pageView_->requestEnded();
  if (loadingPage_ && loadingPage_->sequence == header.sequence && frame.kind == WebPageKind::Done) {
    // The engine gave the load up.
    abandonLoad();
    fail("the page could not be loaded");
  }
}

void UIWebView::receivedFrame(const Engine& engine, const WebPageFrame& frame) {
  switch (frame.kind) {
    case WebPageKind::LaidOut:
      laidOut(engine, frame);
      return;
    case WebPageKind::Drawn: {
      WebPageHeader header;
      std::optional<WebPageTile> tile = decodeDrawn(frame, header);
      if (!tile) return engineEnded(engine.number, kBrokenEngine);
      if (header.page == shownPage_) pageView_->showTile(std::move(*tile));
      return;
    }
    case WebPageKind::NeedPicture:
      fetchPicture(engine, frame);
      return;
    case WebPageKind::BridgeCall:
      answerBridgeCall(engine, frame);
      return;
    case WebPageKind::Done:
    case WebPageKind::Evaluated:
      return;  // a reply that changes nothing shown, or one that came too late
    default:
      engineEnded(engine.number, kBrokenEngine);
  }
}

void UIWebView::laidOut(const Engine& engine, const WebPageFrame& frame) {
  WebPageHeader header;
  std::optional<WebPageLaidOut> page = decodeLaidOut(frame, header);
  if (!page) return engineEnded(engine.number, kBrokenEngine);
  if (loadingPage_ && header.page == loadingPage_->page) {
    const Loading loading = *loadingPage_;
    loadingPage_.reset();
    pageShown(loading, std::move(*page));
    return;
  }
  if (header.page == shownPage_) pageView_->updatePage(std::move(*page));
}

void UIWebView::pageShown(const Loading& loading, WebPageLaidOut page) {
  if (loading.historyTarget < 0) {
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(loading.url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  } else {
    historyIndex_ = loading.historyTarget;
    history_[static_cast<std::size_t>(historyIndex_)] = loading.url;
  }
  title_ = page.title;
  // The last page goes: its engine drops it, or the last site's engine goes.
  if (shownEngine_ == loadingEngine_ && shownPage_ != 0 && !shownEngine_->channel->ended()) {
    shownEngine_->channel->send(encodeCancel(shownPage_));
  }
  if (pictureInEngine_ && shownEngine_ && shownEngine_ != loadingEngine_ &&
      pictureInEngine_->engine == shownEngine_->number) {
    pictureInEngine_.reset();
  }
  shownPage_ = loading.page;
  shownEngine_ = std::move(loadingEngine_);
  viewRequests_.clear();
  objects_.clear();
  scripts_ = std::make_shared<WebPageScripts>(std::static_pointer_cast<UIWebView>(shared_from_this()), shownPage_);
  const std::string scriptError = std::move(page.scriptError);
  pageView_->showPage(std::move(page));
  pageView_->scrollToFragment(splitWebURLFragment(loading.url).fragment);
  setAside_ = false;
  if (restore_ && restore_->historyTarget == loading.historyTarget) {
    pageView_->scrollRectToVisible({restore_->offset, pageView_->bounds().size}, false);
  }
  restore_.reset();
  if (!scriptError.empty()) {
    if (ceiling_) ceiling_->invalidate();
    fail(scriptError);
    return;
  }
  finishPending_ = true;
}

void UIWebView::finishIfLoaded() {
  if (!finishPending_ || (pictures_.page == shownPage_ && (pictures_.fetching > 0 || !pictures_.waiting.empty() ||
                                                           !pictures_.fetched.empty() || pictureInEngine_))) {
    return;
  }
  finishLoad();
}

void UIWebView::finishLoad() {
  if (ceiling_) ceiling_->invalidate();
  finishPending_ = false;
  loading_ = false;
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fetchPicture(const Engine& engine, const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<std::string> url = decodeTextMessage(frame, header, WebPageWireLimits::kMostAddressBytes);
  if (!url) return engineEnded(engine.number, kBrokenEngine);
  // The engine asks each picture once, up to the page's limit; pages load
  // web pictures only, never the phone's own files.
  if (header.page != pictures_.page || pictures_.asked >= WebPageLimits::kMostPictures || !isWebAddress(*url)) return;
  ++pictures_.asked;
  pictures_.waiting.push_back(*url);
  fetchPictures();
}

void UIWebView::fetchPictures() {
  const auto held = [this] {
    return pictures_.fetching + static_cast<int>(pictures_.fetched.size()) + (pictureInEngine_ ? 1 : 0);
  };
  while (held() < kPicturesAtOnce && !pictures_.waiting.empty()) {
    const std::string url = std::move(pictures_.waiting.front());
    pictures_.waiting.pop_front();
    ++pictures_.fetching;
    net::HttpRequestOptions request;
    request.limits = pictureLimits_;
    if (const std::string cookie = HTTPCookieStorage::sharedHTTPCookieStorage()->cookieHeaderForURL(url);
        !cookie.empty()) {
      request.headers.push_back("Cookie: " + cookie);
    }
    const std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(shared_from_this());
    const std::uint32_t page = pictures_.page;
    pictures_.tasks.push_back(WebPageNetwork::session().get(
        url, request, [weak, url, page](std::shared_ptr<net::HttpTask>, net::HttpResult& result) {
          std::string bytes = result.ok() ? std::move(result.body) : std::string();
          foundation::DispatchQueue::main()->async([weak, url, page, bytes = std::move(bytes)]() mutable {
            if (const auto self = weak.lock(); self && page == self->pictures_.page && page != 0) {
              --self->pictures_.fetching;
              self->pictures_.fetched.push_back({url, std::move(bytes), {}});
              self->sendNextPicture();
              self->fetchPictures();
              self->finishIfLoaded();
            }
          });
        }));
  }
}

void UIWebView::sendNextPicture() {
  if (pictureInEngine_ || pictures_.fetched.empty()) return;
  const std::uint32_t page = pictures_.page;
  Engine* engine = nullptr;
  if (loadingPage_ && loadingPage_->page == page) {
    engine = loadingEngine_.get();
  } else if (page == shownPage_) {
    engine = shownEngine_.get();
  }
  if (!engine || engine->channel->ended()) return;
  WebPagePicture picture = std::move(pictures_.fetched.front());
  pictures_.fetched.pop_front();
  picture.viewport = pageView_->viewport();
  const WebPageHeader header = nextHeader(page);
  pictureInEngine_ = PictureInEngine{engine->number, header.sequence};
  engine->channel->send(encodePicture(header, std::move(picture)));
}

void UIWebView::resetPictures(std::uint32_t page) {
  for (const auto& task : pictures_.tasks) WebPageNetwork::session().cancel(task);
  pictures_ = Pictures{};
  pictures_.page = page;
}

void UIWebView::answerBridgeCall(const Engine& engine, const WebPageFrame& frame) {
  const std::optional<WebPageBridgeCall> call = decodeBridgeCall(frame);
  if (!call) return engineEnded(engine.number, kBrokenEngine);
  std::string answer;
  // Only the page shown, in the engine it runs in, reaches the objects set
  // on it.
  const auto object = objects_.find(call->object);
  if (object != objects_.end() && call->page == shownPage_ && &engine == shownEngine_.get()) {
    const auto member = object->second.find(call->member);
    if (member != object->second.end()) {
      const foundation::Value value = member->second(wireValue(call->arguments).arrayValue());
      if (!value.isNull()) answer = wireJSON(value);
    }
  }
  if (answer.size() > WebPageWireLimits::kMostJSONBytes) answer.clear();
  if (!engine.channel->ended()) engine.channel->send(encodeBridgeAnswer(call->call, answer));
}

void UIWebView::engineEnded(std::uint64_t number, const std::string& reason) {
  const std::shared_ptr<Engine> engine = engineNumbered(number);
  if (!engine) return;
  engine->channel->end(reason);
  if (!hasLiveEngine()) WebPageProcessBudget::shared().released(*this);
  const bool shown = engine == shownEngine_ && shownPage_ != 0;
  const bool loadingHere = loadingPage_ && engine == loadingEngine_;
  if (pictureInEngine_ && pictureInEngine_->engine == number) pictureInEngine_.reset();
  if (loadingHere) {
    loadingPage_.reset();
    loadingEngine_.reset();
    resetPictures(0);
  }
  if (shown) forgetShownPage();
  if (!shown && !loadingHere) return;
  // A page shown in another site's engine stays.
  if (shownPage_ == 0) pageView_->showCannotShow();
  if (ceiling_) ceiling_->invalidate();
  fail(reason);
}

bool UIWebView::hasLiveEngine() const {
  return (shownEngine_ && !shownEngine_->channel->ended()) || (loadingEngine_ && !loadingEngine_->channel->ended());
}

void UIWebView::forgetShownPage() {
  shownPage_ = 0;
  scripts_.reset();
  objects_.clear();
  viewRequests_.clear();
  resetPictures(0);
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
