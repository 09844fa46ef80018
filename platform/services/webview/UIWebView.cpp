#include "platform/services/webview/UIWebView.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/WebPageSpareProcess.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/wire/WebURL.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIApplication.h"

namespace services {
namespace {

constexpr const char* kBrokenEngine = "the page process broke the protocol";
// The least side of the viewport a page is laid out at, in points.
constexpr double kLeastViewportPoints = 1;

// The certificates in `file` as PEM, for the page processes to trust; none
// when it is unset, unreadable or larger than a load may carry.
std::string certificatesIn(const std::string& file) {
  if (file.empty()) return {};
  std::ifstream in(file, std::ios::binary);
  std::string pem;
  pem.resize(WebPageWireLimits::kMostCaPemBytes + 1);
  in.read(pem.data(), static_cast<std::streamsize>(pem.size()));
  pem.resize(static_cast<std::size_t>(in.gcount()));
  return pem.size() > WebPageWireLimits::kMostCaPemBytes ? std::string() : pem;
}

// The app's cookies as a load hands them to its page process: at most as
// many as a frame carries, each no longer than one may be.
std::vector<std::string> cookiesForPage() {
  std::vector<std::string> lines;
  for (std::string& line : HTTPCookieStorage::sharedHTTPCookieStorage()->setCookieLines()) {
    if (lines.size() == WebPageWireLimits::kMostCookies) break;
    if (line.size() <= WebPageWireLimits::kMostCookieBytes) lines.push_back(std::move(line));
  }
  return lines;
}

// Why the view ends a process of its own for `event`, as the app's log
// says: the event's own reason where it gives one, else what happened.
std::string endingReason(const WebPageEvent& event) {
  if (!event.reason.empty()) return event.reason;
  switch (event.kind) {
    case WebPageEvent::Kind::Start:
    case WebPageEvent::Kind::Reload:
      return UIWebView::kReplacedReason;
    case WebPageEvent::Kind::Stop:
      return UIWebView::kStoppedReason;
    case WebPageEvent::Kind::Back:
      return UIWebView::kSetAsideBackReason;
    default:
      return WebPageProcess::kClosedReason;
  }
}

}  // namespace

UIWebView::Engine::~Engine() { releaseProcess(); }

void UIWebView::Engine::releaseProcess() {
  if (process != 0) WebPageProcessBudget::shared().ending(process);
  process = 0;
}

UIWebView::UIWebView(UIWebViewSettings settings)
    : settings_(std::move(settings)),
      extraCaPem_(certificatesIn(settings_.extraCaFile)),
      pageView_(std::make_shared<WebPageView>()),
      life_(settings_.pageCeilings.loadSeconds,
            [this](std::uint32_t steps, const WebPageEvent& event) { apply(steps, event); }) {
  addSubview(pageView_);
  if (keepsProcessAhead()) WebPageSpareProcess::shared().viewCreated(settings_.pageCeilings, settings_.pageProgram);
}

UIWebView::~UIWebView() {
  // A load under way ends as cancelled for the delegate; the keyboard that
  // typed into the page goes.
  life_.handle({WebPageEvent::Kind::Freed, {}, {}});
  forgoFirstResponder();
  WebPageProcessBudget::shared().withdraw(*this);
  if (keepsProcessAhead()) WebPageSpareProcess::shared().viewGone();
}

bool UIWebView::keepsProcessAhead() const { return !settings_.pageChannel && settings_.pageProcessAhead; }

std::string UIWebView::currentURL() const {
  return historyIndex_ >= 0 ? history_[static_cast<std::size_t>(historyIndex_)] : std::string();
}

UIWebView::LoadStage UIWebView::loadStage() const {
  if (!life_.loading()) return LoadStage::None;
  return waitingLoad_ ? LoadStage::WaitingForProcess : LoadStage::InProcess;
}

void UIWebView::loadRequest(const std::string& url) {
  shownEndedOnce_ = false;
  start(url, UIWebViewNavigationType::Other, {url, -1, std::nullopt});
}

std::shared_ptr<uikit::UIScrollView> UIWebView::scrollView() const { return pageView_; }

bool UIWebView::showsCannotShowNotice() const { return pageView_->showsCannotShow(); }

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
  WebPageProcessBudget& budget = WebPageProcessBudget::shared();
  if (window() == nullptr) {
    pageView_->holdTiles(false);
    life_.handle({WebPageEvent::Kind::Hide, {}, {}});
    budget.hidden(std::static_pointer_cast<UIWebView>(shared_from_this()));
    return;
  }
  // The life hears the view is back before the page view asks to draw.
  budget.shown(*this);
  life_.handle({WebPageEvent::Kind::Back, {}, {}});
  pageView_->holdTiles(true);
}

void UIWebView::giveUpPageProcess(WebPageProcessBudget::Process process) {
  const bool load = loadingEngine_ && loadingEngine_->process == process;
  if (!load && !(shownEngine_ && shownEngine_->process == process)) return;
  // The budget counts it until it has gone; ending the engine kills the
  // process (its own thread reaps it), and what it sent before is dropped, as no engine
  // bears its number now.
  (load ? loadingEngine_ : shownEngine_)->process = 0;
  life_.handle({load ? WebPageEvent::Kind::LoadGivenUp : WebPageEvent::Kind::ShownGivenUp, WebPageLife::kSetAsideReason,
                shownTarget()});
}

WebPageTarget UIWebView::shownTarget() const { return {currentURL(), historyIndex_, uikit::CGPoint{}}; }

void UIWebView::pageProcessGranted(WebPageProcessBudget::Process process) {
  if (!waitingLoad_) {
    WebPageProcessBudget::shared().released(process);
    return;
  }
  startLoad(process);
}

void UIWebView::apply(std::uint32_t steps, const WebPageEvent& event) {
  if (steps & kEndLoad) endLoad(endingReason(event));
  if (steps & kEndShown) endShown(endingReason(event));
  if (steps & kShowLoad) showLoad();
  if (steps & kSetAside) pageView_->setAside();
  if (steps & kShowNotice) pageView_->showCannotShow();
  if (steps & kDraw) sendViewRequest();
  if (steps & kEndDraw) pageView_->requestEnded();
  if (steps & kScrollWithin) scrollWithin(event.target);
  if (steps & kFail) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, event.reason);
  }
  if (steps & kCancel) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, UIWebViewDelegate::kLoadCancelledError);
  }
  if (steps & kFinish) {
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
  }
  // Out of its window, the page set aside loads afresh once back.
  if ((steps & kReload) && window()) {
    // A page shown before comes back where the view is scrolled now.
    WebPageTarget target = life_.setAsideTarget();
    if (target.offset) target.offset = pageView_->contentOffset();
    start(target.url, UIWebViewNavigationType::Reload, target, WebPageEvent::Kind::Reload);
  }
}

void UIWebView::linkTapped(const std::string& address, uikit::CGPoint point) {
  if (address.empty() || webLinkKind(address) != WebLinkKind::OutsideApp) return tapPage(point);
  shownEndedOnce_ = false;
  if (auto d = delegate();
      d && !d->webViewShouldStartLoadWithRequest(*this, address, UIWebViewNavigationType::LinkClicked)) {
    return;
  }
  uikit::UIApplication::sharedApplication().openURL(address);
}

void UIWebView::tapPage(uikit::CGPoint point) {
  shownEndedOnce_ = false;
  if (liveChannel()) sendInput(encodeTap(nextHeader(shownPage_), point));
}

void UIWebView::insertText(const std::string& text) { typeIntoPage(text); }

void UIWebView::deleteBackward() { typeIntoPage("\b"); }

double UIWebView::inputHeight() const { return uikit::kKeyboardHeight; }

void UIWebView::didBecomeFirstResponder() { uikit::SimulatedKeyboard::shared().inputDidBecomeFirstResponder(*this); }

void UIWebView::didResignFirstResponder(uikit::UIResponder* next) {
  uikit::SimulatedKeyboard::shared().inputDidResignFirstResponder(next);
}

void UIWebView::typeIntoPage(const std::string& text) {
  if (!isFirstResponder() || !liveChannel()) return;
  // A long paste goes as several requests, in order, each cut between
  // characters.
  for (std::size_t at = 0; at < text.size();) {
    // One byte past the most, so the cut sees whether a character runs on.
    const std::string piece =
        cutText(text.substr(at, WebPageWireLimits::kMostTypedBytes + 1), WebPageWireLimits::kMostTypedBytes);
    if (piece.empty()) return;
    sendInput(encodeTextMessage(WebPageKind::Type, nextHeader(shownPage_), piece));
    at += piece.size();
  }
}

void UIWebView::sendInput(const WebPageFrame& frame) {
  WebPageHeader header;
  WebPageReader(frame).header(header);
  inputs_[header.sequence] = frame.kind;
  liveChannel()->send(frame);
}

void UIWebView::inputHandled(const Engine& engine, WebPageKind kind, const WebPageFrame& done) {
  pageView_->layOutAnew();
  if (kind != WebPageKind::Tap) return;
  WebPageHeader header;
  const std::optional<bool> editing = decodeTapDone(done, header);
  if (!editing) return engineEnded(engine.number, kBrokenEngine);
  if (*editing) {
    becomeFirstResponder();
  } else {
    resignFirstResponder();
  }
}

bool UIWebView::decideNavigation(const Engine& engine, const WebPageNavigate& navigate) {
  const UIWebViewNavigationType type = navigate.type;
  if (!navigate.mainFrame) return true;
  if (&engine == loadingEngine_.get()) {
    // The load's own moves within its page, and the hops it makes before
    // its page is shown, as the delegate allows them.
    if (navigate.sameDocument) return true;
    if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, navigate.url, type)) {
      if (type == UIWebViewNavigationType::Redirect || (loadingPage_ && !loadingPage_->committed)) {
        fail("redirect refused: " + navigate.url);
      }
      return false;
    }
    return true;
  }
  // The page shown stays in its process until the next page is laid out in
  // one of its own: what it asks to open is a load of the view's (by GET,
  // a form's body staying behind), or a move within it.
  shownEndedOnce_ = false;
  start(navigate.url, type, {navigate.url, -1, std::nullopt});
  return false;
}

void UIWebView::navigationAsked(const Engine& engine, const WebPageFrame& frame) {
  const std::optional<WebPageNavigate> navigate = decodeNavigate(frame);
  if (!navigate) return engineEnded(engine.number, kBrokenEngine);
  const bool use = decideNavigation(engine, *navigate);
  if (!engine.channel->ended()) engine.channel->send(encodeDecision({navigate->id, use}));
}

void UIWebView::committed(const Engine& engine, const WebPageFrame& frame) {
  const std::optional<WebPageCommitted> commit = decodeCommitted(frame);
  if (!commit) return engineEnded(engine.number, kBrokenEngine);
  if (&engine != loadingEngine_.get() || !loadingPage_ || commit->page != loadingPage_->page ||
      !isWebAddress(commit->url)) {
    return;
  }
  loadingPage_->url = commit->url;
  loadingPage_->committed = true;
}

void UIWebView::fail(const std::string& reason) { life_.handle({WebPageEvent::Kind::LoadFailed, reason, {}}); }

void UIWebView::reload() {
  shownEndedOnce_ = false;
  if (historyIndex_ >= 0)
    start(currentURL(), UIWebViewNavigationType::Reload, {currentURL(), historyIndex_, std::nullopt});
}

void UIWebView::goBack() {
  shownEndedOnce_ = false;
  if (canGoBack()) {
    const std::string& url = history_[static_cast<std::size_t>(historyIndex_ - 1)];
    start(url, UIWebViewNavigationType::BackForward, {url, historyIndex_ - 1, std::nullopt});
  }
}

void UIWebView::stopLoading() { life_.handle({WebPageEvent::Kind::Stop, {}, {}}); }

bool UIWebView::navigateWithinPage(const std::string& url, UIWebViewNavigationType type, int historyTarget) {
  // Only a page drawn is navigated within; any other loads.
  if (!(WebPageLife::cell(life_.state(), WebPageEvent::Kind::SectionLink).steps & kScrollWithin) ||
      type == UIWebViewNavigationType::Reload) {
    return false;
  }
  const WebURLFragment target = splitWebURLFragment(url);
  const bool known = documentEntries_.page == shownPage_;
  const bool sameDocument = historyTarget >= 0
                                ? known && historyTarget >= documentEntries_.first && historyTarget <= historyIndex_
                                : target.hasFragment && !target.document.empty() &&
                                      target.document == splitWebURLFragment(currentURL()).document;
  if (!sameDocument) return false;
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return true;
  life_.handle({WebPageEvent::Kind::SectionLink, {}, {url, historyTarget, std::nullopt}});
  return true;
}

void UIWebView::scrollWithin(const WebPageTarget& target) {
  const std::string& url = target.url;
  if (target.historyTarget >= 0) {
    historyIndex_ = target.historyTarget;
  } else {
    // Only pageShown and this function move the history: until this page's
    // first fragment navigation, its entry is the one shown.
    if (documentEntries_.page != shownPage_) documentEntries_ = {shownPage_, historyIndex_};
    history_.resize(static_cast<std::size_t>(historyIndex_ + 1));
    history_.push_back(url);
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  }
  pageView_->scrollToFragment(splitWebURLFragment(url).fragment);
}

void UIWebView::start(const std::string& url, UIWebViewNavigationType type, const WebPageTarget& target,
                      WebPageEvent::Kind kind) {
  if (navigateWithinPage(url, type, target.historyTarget)) return;
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return;
  life_.handle({kind, {}, target});
  const std::uint64_t load = life_.loadNumber();
  // The delegate hears every load start before it hears it end.
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (!life_.current(load)) return;
  if (!isWebAddress(url)) {
    fail("unsupported address: " + url);
    return;
  }
  sendPage(url, target.historyTarget);
}

std::shared_ptr<UIWebView::Engine> UIWebView::startEngine(WebPageProcessBudget::Process process,
                                                           std::unique_ptr<WebPageProcess> started) {
  auto engine = std::make_shared<Engine>();
  engine->process = process;
  if (settings_.pageChannel) {
    engine->channel = settings_.pageChannel();
  } else if (started) {
    engine->channel = std::move(started);
    engine->tookTheSpare = true;
  } else {
    auto channel = std::make_unique<WebPageProcess>(settings_.pageCeilings, settings_.pageProgram);
    WebPageProcessBudget::shared().countUntilGone(*channel, process);
    engine->channel = std::move(channel);
  }
  engine->number = ++engines_;
  const std::uint64_t number = engine->number;
  engine->channel->setHandlers(whileAlive([this, number](WebPageFrame frame) {
                                 // Held through the frame's handling, which may drop it.
                                 if (const auto engine = engineNumbered(number)) received(*engine, std::move(frame));
                               }),
                               whileAlive([this, number](const std::string& reason) { engineEnded(number, reason); }));
  const auto ask = [this](ViewRequest request) {
    viewRequest_ = request;
    life_.handle({WebPageEvent::Kind::DrawAsked, {}, {}});
  };
  pageView_->setRequests(
      whileAlive([ask](const WebPageDraw& draw) { ask({WebPageKind::Draw, draw.viewport, draw.layer}); }),
      whileAlive([ask](const WebPageViewport& viewport) { ask({WebPageKind::Resize, viewport}); }));
  pageView_->setTapHandlers(
      whileAlive([this](const std::string& address, uikit::CGPoint point) { linkTapped(address, point); }),
      whileAlive([this](uikit::CGPoint point) { tapPage(point); }));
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

void UIWebView::sendPage(const std::string& url, int historyTarget) {
  waitingLoad_ = WaitingLoad{url, historyTarget};
  if (settings_.pageChannel) return startLoad(0);
  // Every load runs in a process of its own: nothing it does reaches the
  // page shown, whose process ends once this page is shown. With none free
  // the load waits its turn (pageProcessGranted).
  const auto self = std::static_pointer_cast<UIWebView>(shared_from_this());
  // A process started ahead, which has served no page yet, saves the load
  // its start.
  if (keepsProcessAhead()) {
    if (auto spare = WebPageSpareProcess::shared().take(self, settings_.pageCeilings, settings_.pageProgram)) {
      return startLoad(spare->process, std::move(spare->channel));
    }
  }
  if (const WebPageProcessBudget::Process process = WebPageProcessBudget::shared().admit(self)) startLoad(process);
}

void UIWebView::startLoad(WebPageProcessBudget::Process process, std::unique_ptr<WebPageProcess> started) {
  // A grant for an older load serves the one waiting now, which waits no more.
  WebPageProcessBudget::shared().withdraw(*this);
  WaitingLoad waiting = std::move(*waitingLoad_);
  waitingLoad_.reset();
  layoutIfNeeded();  // the page is laid out at the view's width
  loadingEngine_ = startEngine(process, std::move(started));
  const WebPageHeader header = nextHeader(++nextPage_);
  loadingPage_ = Loading{header.page, header.sequence, waiting.url, waiting.historyTarget};
  WebPageLoad load;
  load.url = waiting.url;
  load.viewport = pageView_->viewport();
  // A view not laid out yet still loads its page, as the phone's does: at
  // the least size a page is laid out at, until its first layout.
  load.viewport.width = std::max(load.viewport.width, kLeastViewportPoints);
  load.viewport.height = std::max(load.viewport.height, kLeastViewportPoints);
  load.cookies = cookiesForPage();
  load.extraCaPem = extraCaPem_;
  loadingEngine_->channel->send(encodeLoad(header, std::move(load)));
  life_.handle({WebPageEvent::Kind::Sent, {}, {}});
}

void UIWebView::sendViewRequest() {
  WebPageChannel* live = liveChannel();
  if (shownPage_ == 0 || !live) {
    pageView_->requestEnded();
    return;
  }
  const WebPageHeader header = nextHeader(shownPage_);
  viewRequests_.insert(header.sequence);
  live->send(viewRequest_.kind == WebPageKind::Draw
                 ? encodeDraw(header, {viewRequest_.viewport, viewRequest_.layer})
                 : encodeViewportRequest(viewRequest_.kind, header, viewRequest_.viewport));
}

void UIWebView::endLoad(const std::string& why) {
  if (waitingLoad_) WebPageProcessBudget::shared().withdraw(*this);
  waitingLoad_.reset();
  if (!loadingPage_) return;
  loadingPage_.reset();
  if (loadingEngine_) loadingEngine_->channel->end(why);
  loadingEngine_.reset();  // its process ends; the budget counts it until it has gone
}

void UIWebView::endShown(const std::string& why) {
  if (shownEngine_) shownEngine_->channel->end(why);
  shownEngine_.reset();
  forgetShownPage();
}

void UIWebView::received(Engine& engine, WebPageFrame frame) {
  engine.heard = true;
  if (isReply(frame.kind)) replied(engine, frame);
  receivedFrame(engine, frame);
}

// What a reply ends besides what it carries: a draw or layout of the
// scroll view, a tap or typing (what it changed is laid out anew), a load
// that failed.
void UIWebView::replied(const Engine& engine, const WebPageFrame& frame) {
  WebPageHeader header;
  if (!WebPageReader(frame).header(header)) return;
  if (viewRequests_.erase(header.sequence) > 0 && frame.kind == WebPageKind::Done) pageView_->requestEnded();
  if (const auto input = inputs_.find(header.sequence); input != inputs_.end()) {
    const WebPageKind kind = input->second;
    inputs_.erase(input);
    if (header.page == shownPage_) inputHandled(engine, kind, frame);
  }
  if (!loadingPage_ || loadingPage_->sequence != header.sequence) return;
  if (frame.kind == WebPageKind::Done) fail("the page could not be loaded");  // the engine gave the load up
  if (frame.kind == WebPageKind::LoadFailed) {
    const std::optional<std::string> error = decodeTextMessage(frame, header, WebPageWireLimits::kMostErrorBytes);
    fail(error && !error->empty() ? *error : "the page could not be loaded");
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
    case WebPageKind::BridgeCall:
      answerBridgeCall(engine, frame);
      return;
    case WebPageKind::Navigate:
      navigationAsked(engine, frame);
      return;
    case WebPageKind::Committed:
      committed(engine, frame);
      return;
    case WebPageKind::Cookies:
      if (const std::optional<std::vector<std::string>> cookies = decodeCookies(frame)) {
        HTTPCookieStorage::sharedHTTPCookieStorage()->setCookiesFromPage(*cookies);
        return;
      }
      return engineEnded(engine.number, kBrokenEngine);
    case WebPageKind::Done:
    case WebPageKind::Evaluated:
    case WebPageKind::LoadFailed:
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
    laidOutPage_ = std::move(*page);
    life_.handle({WebPageEvent::Kind::LaidOut, {}, {}});
    return;
  }
  if (header.page == shownPage_) pageView_->updatePage(std::move(*page));
}

void UIWebView::showLoad() {
  const Loading loading = *loadingPage_;
  WebPageLaidOut page = std::move(*laidOutPage_);
  laidOutPage_.reset();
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
  if (shownEngine_) shownEngine_->channel->end(kNewPageReason);
  shownEngine_ = std::move(loadingEngine_);
  loadingPage_.reset();
  if (shownEngine_->process != 0) WebPageProcessBudget::shared().showing(shownEngine_->process);
  viewRequests_.clear();
  inputs_.clear();
  forgoFirstResponder();  // the field typed into went with the page before
  objects_.clear();
  scripts_ = std::make_shared<WebPageScripts>(std::static_pointer_cast<UIWebView>(shared_from_this()), shownPage_);
  pageView_->showPage(std::move(page));
  pageView_->scrollToFragment(splitWebURLFragment(loading.url).fragment);
  // A page set aside comes back where it was scrolled.
  if (const std::optional<uikit::CGPoint> offset = life_.loadTarget().offset) {
    pageView_->scrollRectToVisible({*offset, pageView_->bounds().size}, false);
  }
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
  engine->releaseProcess();
  // A spare that ended before the load that took it was heard from (it
  // ended unseen, as its page's own process may end with it) serves
  // nothing: the load takes a process of its own, once, and goes on.
  if (engine == loadingEngine_ && engine->tookTheSpare && !engine->heard && loadingPage_) {
    const Loading loading = *std::exchange(loadingPage_, std::nullopt);
    loadingEngine_.reset();
    waitingLoad_ = WaitingLoad{loading.url, loading.historyTarget};
    const auto self = std::static_pointer_cast<UIWebView>(shared_from_this());
    if (const WebPageProcessBudget::Process process = WebPageProcessBudget::shared().admit(self)) startLoad(process);
    return;
  }
  // Whatever ended the page shown's process, the page loads afresh once (at
  // once on screen): one whose process ends again shows the notice, not
  // reloaded in a loop.
  if (engine == shownEngine_) {
    life_.handle({std::exchange(shownEndedOnce_, true) ? WebPageEvent::Kind::ShownEndedAgain
                                                       : WebPageEvent::Kind::ShownEnded,
                  reason, shownTarget()});
    return;
  }
  life_.handle({WebPageEvent::Kind::LoadFailed, reason, {}});
}

void UIWebView::forgetShownPage() {
  shownPage_ = 0;
  scripts_.reset();
  objects_.clear();
  viewRequests_.clear();
  inputs_.clear();
  forgoFirstResponder();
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

std::optional<std::string> UIWebView::evaluatedText(std::uint32_t page, const std::string& script) {
  WebPageChannel* live = liveChannel();
  if (page != shownPage_ || !live || script.size() > WebPageWireLimits::kMostScriptBytes) return std::nullopt;
  const WebPageHeader header = nextHeader(page);
  const std::optional<WebPageFrame> reply = live->request(encodeTextMessage(WebPageKind::Evaluate, header, script),
                                                          header.sequence, settings_.evaluateWaitSeconds);
  if (!reply || reply->kind != WebPageKind::Evaluated) return std::nullopt;
  WebPageHeader answered;
  return decodeTextMessage(*reply, answered, WebPageWireLimits::kMostJSONBytes);
}

foundation::Value UIWebView::evaluateInPage(std::uint32_t page, const std::string& expression) {
  // The page gives its value back as JSON text, which a value of any kind
  // survives.
  const std::optional<std::string> json =
      evaluatedText(page, "JSON.stringify(eval(" + wireJSON(foundation::Value(expression)) + "))");
  return json ? wireValue(*json) : foundation::Value();
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  return evaluatedText(shownPage_, script).value_or("");
}

}  // namespace services
