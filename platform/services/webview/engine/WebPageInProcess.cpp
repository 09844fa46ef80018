#include "platform/services/webview/engine/WebPageInProcess.h"

#include <utility>

#include "platform/foundation/DispatchQueue.h"

namespace services {

class WebPageInProcess::EngineSide final : public WebPageEngine::Link {
 public:
  explicit EngineSide(WebPageInProcess& owner) : owner_(owner) {}
  void send(WebPageFrame frame) override { owner_.fromEngine(std::move(frame)); }
  std::string ask(const WebPageBridgeCall& call) override { return owner_.ask(call); }

 private:
  WebPageInProcess& owner_;
};

WebPageInProcess::WebPageInProcess()
    : received_(std::make_shared<Received>()),
      engineSide_(std::make_unique<EngineSide>(*this)),
      engine_(std::make_unique<WebPageEngine>(*engineSide_)) {}

WebPageInProcess::~WebPageInProcess() = default;

void WebPageInProcess::setHandlers(Received received, Ended) { *received_ = std::move(received); }

void WebPageInProcess::send(WebPageFrame frame) {
  if (frame.kind == WebPageKind::BridgeAnswer) {
    std::uint32_t call = 0;
    answer_ = decodeBridgeAnswer(frame, call).value_or(std::string());
    return;
  }
  engine_->handle(joined(std::move(frame)));
}

std::optional<WebPageFrame> WebPageInProcess::request(WebPageFrame frame, std::uint32_t sequence, double) {
  awaited_ = sequence;
  reply_.reset();
  engine_->handle(joined(std::move(frame)));
  awaited_.reset();
  return std::exchange(reply_, std::nullopt);
}

void WebPageInProcess::fromEngine(WebPageFrame frame) {
  WebPageHeader header;
  if (awaited_ && isReply(frame.kind) && WebPageReader(frame).header(header) && header.sequence == *awaited_) {
    reply_ = std::move(frame);
    return;
  }
  const std::weak_ptr<Received> weak = received_;
  foundation::DispatchQueue::main()->async([weak, frame = std::move(frame)]() mutable {
    if (const auto received = weak.lock(); received && *received) (*received)(std::move(frame));
  });
}

std::string WebPageInProcess::ask(const WebPageBridgeCall& call) {
  // The handler answers at once, on this thread, through send().
  answer_.reset();
  if (*received_) (*received_)(encodeBridgeCall(call));
  return std::exchange(answer_, std::nullopt).value_or(std::string());
}

}  // namespace services
