#include "platform/services/webview/engine/WebPageInProcess.h"

#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/services/webview/engine/WebPageChannelRules.h"
#include "platform/services/webview/engine/WebPageInbox.h"

namespace services {
namespace {

constexpr const char* kUnreadable = "the page engine could not read what the app sent";

double now() { return foundation::Clock::shared()->monotonicNow(); }

}  // namespace

// The engine and its inbox, the rules its frames are held to, and the
// handlers; the engine's main-queue tasks find it gone once the channel is.
class WebPageInProcess::Side final : public WebPageInbox::Outlet, public std::enable_shared_from_this<Side> {
 public:
  Side() : inbox_(*this, WebPageInbox::Answers::WithinSend) {}

  void setHandlers(Received received, Ended ended) {
    handlers_ = std::make_shared<Handlers>(Handlers{std::move(received), std::move(ended)});
  }

  // A frame of the app's: into the inbox, and a request handled in a
  // main-queue task of its own.
  void take(WebPageFrame frame) {
    if (ended_) return;
    rules_.sent(frame, now());
    rules_.delivered(frame);
    const bool queued = isRequest(frame.kind);
    // The engine reads a frame as it comes off the socket: all in its fields.
    if (!inbox_.add(joined(std::move(frame)))) return finish(kUnreadable);
    if (queued) handleLater();
  }

  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence) {
    // The engine is waiting on the app within a script: it answers later.
    const bool engineBusy = handling_;
    take(std::move(frame));
    if (engineBusy) return std::nullopt;
    awaited_ = sequence;
    reply_.reset();
    while (!reply_ && handleNext()) {
    }
    awaited_.reset();
    return std::exchange(reply_, std::nullopt);
  }

  bool ended() const { return ended_; }

  // Ends the channel once, for `reason`: the engine handles nothing more
  // and the handler hears why, on the main queue.
  void finish(const std::string& reason) {
    if (ended_) return;
    ended_ = true;
    const std::weak_ptr<Handlers> weak = handlers_;
    foundation::DispatchQueue::main()->async([weak, reason] {
      if (const auto handlers = weak.lock(); handlers && handlers->ended) handlers->ended(reason);
    });
  }

  // Nothing more reaches the handlers.
  void stop() {
    handlers_ = std::make_shared<Handlers>();
    ended_ = true;
  }

  // A frame of the engine's, checked as the page process's are.
  void send(WebPageFrame frame) override {
    if (ended_) return;
    if (const std::optional<std::string> broken = rules_.received(frame, now())) return finish(*broken);
    WebPageHeader header;
    if (awaited_ && isReply(frame.kind) && WebPageReader(frame).header(header) && header.sequence == *awaited_) {
      reply_ = std::move(frame);
      return;
    }
    const std::shared_ptr<Handlers> handlers = handlers_;
    if (frame.kind == WebPageKind::BridgeCall) {
      // The handler answers through take(), before the engine looks.
      if (handlers->received) handlers->received(std::move(frame));
      return;
    }
    const std::weak_ptr<Handlers> weak = handlers;
    foundation::DispatchQueue::main()->async([weak, frame = std::move(frame)]() mutable {
      if (const auto handlers = weak.lock(); handlers && handlers->received) handlers->received(std::move(frame));
    });
  }

 private:
  struct Handlers {
    Received received;
    Ended ended;
  };

  void handleLater() {
    foundation::DispatchQueue::main()->async([weak = weak_from_this()] {
      const auto side = weak.lock();
      if (!side) return;
      // The engine is not entered again while it works (a run loop served
      // within a handler): the frame waits for a later task.
      if (side->handling_) return side->handleLater();
      side->handleNext();
    });
  }

  // Has the engine handle the next frame queued; false when none was, or
  // the channel ended.
  bool handleNext() {
    if (ended_) return false;
    handling_ = true;
    const WebPageInbox::Step step = inbox_.handleNext(false);
    handling_ = false;
    if (step == WebPageInbox::Step::Unreadable) finish(kUnreadable);
    return step == WebPageInbox::Step::Handled && !ended_;
  }

  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  WebPageChannelRules rules_;
  bool ended_ = false;
  bool handling_ = false;
  std::optional<std::uint32_t> awaited_;
  std::optional<WebPageFrame> reply_;
  // Last: the engine sends to this side until it goes.
  WebPageInbox inbox_;
};

WebPageInProcess::WebPageInProcess() : side_(std::make_shared<Side>()) {}

WebPageInProcess::~WebPageInProcess() { side_->stop(); }

void WebPageInProcess::setHandlers(Received received, Ended ended) {
  side_->setHandlers(std::move(received), std::move(ended));
}

void WebPageInProcess::send(WebPageFrame frame) { side_->take(std::move(frame)); }

std::optional<WebPageFrame> WebPageInProcess::request(WebPageFrame frame, std::uint32_t sequence, double) {
  // The handler may drop the channel while the engine works.
  const std::shared_ptr<Side> side = side_;
  return side->request(std::move(frame), sequence);
}

bool WebPageInProcess::ended() const { return side_->ended(); }

void WebPageInProcess::end(const std::string& reason) { side_->finish(reason); }

}  // namespace services
