#include "platform/services/webview/WebPageSpareProcess.h"

#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/uikit/UIScreen.h"

namespace services {

// The spare as the budget knows it: its process, counted from its start.
class WebPageSpareProcess::Keeper final : public WebPageProcessBudget::Member {
 public:
  // Starts a spare of `program` under `ceilings` where the budget has room;
  // where it has none, the spare wants room.
  void start(const std::shared_ptr<Keeper>& self, const WebPageCeilings& ceilings, const WebPageProgram& program) {
    counted_ = WebPageProcessBudget::shared().admitAhead(self);
    wantsRoom_ = counted_ == 0;
    if (counted_ == 0) return;
    ceilings_ = ceilings;
    program_ = program;
    channel_ = std::make_unique<WebPageProcess>(ceilings, program);
    WebPageProcessBudget::shared().countUntilGone(*channel_, counted_);
    const std::weak_ptr<Keeper> weak = self;
    // A spare that ends before a load takes it is dropped; nothing it
    // sends unasked passes the channel's rules.
    channel_->setHandlers(
        [weak](WebPageFrame frame) {
          // The warm-up's answer: the only reply the spare has a request for.
          if (const auto keeper = weak.lock(); keeper && frame.kind == WebPageKind::Done) keeper->warm_ = true;
        },
        [weak](const std::string&) {
          if (const auto keeper = weak.lock()) keeper->forget();
        });
    if (!channel_->start()) return forget();
    // Named by no page a view loads (those count from 1); its Done makes
    // the spare one a load may take. The host warms up on a page of its own.
    channel_->send(WebPageWriter(WebPageKind::WarmUp).header({0, 0}).take());
  }

  // Whether a spare of `program` under `ceilings` lives.
  bool serves(const WebPageCeilings& ceilings, const WebPageProgram& program) const {
    return channel_ && !channel_->ended() && ceilings_ == ceilings && program_ == program;
  }
  // Whether it answered its warm-up.
  bool warm() const { return channel_ && !channel_->ended() && warm_; }

  // Hands the spare to a load of `view`.
  Taken handTo(const std::shared_ptr<WebPageProcessBudget::Member>& view) {
    WebPageProcessBudget::shared().adopt(counted_, view);
    warm_ = false;
    return {std::move(channel_), std::exchange(counted_, 0)};
  }

  // Ends the spare, if any, for `reason`, which the app's log says.
  void end(const char* reason) {
    if (channel_) channel_->end(reason);
    forget();
  }

  // Lets the spare go, ended already or now: the budget counts it until it
  // has gone.
  void forget() {
    if (counted_ != 0) WebPageProcessBudget::shared().ending(counted_);
    counted_ = 0;
    channel_.reset();
    warm_ = false;
  }

  int processId() const { return channel_ ? channel_->processId() : 0; }

  // A keeper never waits for a process (admitAhead answers at once): a
  // grant cannot come, and would be given back.
  void pageProcessGranted(WebPageProcessBudget::Process process) override {
    WebPageProcessBudget::shared().released(process);
  }

  void giveUpPageProcess(WebPageProcessBudget::Process process) override {
    if (process != counted_) return;
    end(kGivenUpReason);
    wantsRoom_ = true;
  }

  // Whether the spare lacked room when it was last started or made room for
  // a view since; the answer is asked once.
  bool takeWantsRoom() { return std::exchange(wantsRoom_, false); }

 private:
  std::unique_ptr<WebPageProcess> channel_;
  WebPageProcessBudget::Process counted_ = 0;
  bool wantsRoom_ = false;
  bool warm_ = false;
  WebPageCeilings ceilings_;
  WebPageProgram program_;
};

WebPageSpareProcess& WebPageSpareProcess::shared() {
  static WebPageSpareProcess spare;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { spare.reset(); });
  return spare;
}

void WebPageSpareProcess::reset() {
  if (keeper_) keeper_->end(kEndedWithTheViewsReason);
  keeper_.reset();
  views_ = 0;
  startAsked_ = false;
  ++resets_;
}

WebPageSpareProcess::Keeper& WebPageSpareProcess::keeper() {
  if (!keeper_) keeper_ = std::make_shared<Keeper>();
  return *keeper_;
}

void WebPageSpareProcess::viewCreated(const WebPageCeilings& ceilings, const WebPageProgram& program) {
  WebPageProcessBudget::shared().setPlaceFreed([this] { placeFreed(); });
  ++views_;
  ceilings_ = ceilings;
  program_ = program;
  startSoon();
}

void WebPageSpareProcess::viewGone() {
  if (views_ > 0 && --views_ == 0) keeper().end(kEndedWithTheViewsReason);
}

std::optional<WebPageSpareProcess::Taken> WebPageSpareProcess::take(
    const std::shared_ptr<WebPageProcessBudget::Member>& view, const WebPageCeilings& ceilings,
    const WebPageProgram& program) {
  ceilings_ = ceilings;
  program_ = program;
  startSoon();
  // One still warming up is late: the load takes a process of its own
  // rather than wait behind it.
  if (!keeper().serves(ceilings, program) || !keeper().warm()) return std::nullopt;
  return keeper().handTo(view);
}

int WebPageSpareProcess::processId() const { return keeper_ ? keeper_->processId() : 0; }

bool WebPageSpareProcess::ready() const { return keeper_ && keeper_->warm(); }

void WebPageSpareProcess::startSoon() {
  if (startAsked_) return;
  startAsked_ = true;
  const std::uint64_t resets = resets_;
  foundation::DispatchQueue::main()->async([this, resets] {
    if (resets != resets_) return;
    startAsked_ = false;
    startNow();
  });
}

void WebPageSpareProcess::startNow() {
  Keeper& spare = keeper();
  if (views_ == 0 || spare.serves(ceilings_, program_)) return;
  // A spare for other ceilings or another program gives way.
  spare.end(kGaveWayReason);
  // Refused for lack of room (a process given up may not have gone yet), it
  // starts once a place is freed that no view waits for, as one given up
  // to make room does; a spare that ended by itself is not started again
  // until the next take.
  spare.start(keeper_, ceilings_, program_);
}

void WebPageSpareProcess::placeFreed() {
  if (keeper_ && keeper_->takeWantsRoom()) startSoon();
}

}  // namespace services
