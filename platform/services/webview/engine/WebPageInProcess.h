#pragma once
// WebPageInProcess: a page engine on the main thread of this process behind
// the same channel as the page process, for the web view's own tests: each
// request is handled when it is sent, its replies reach the handler through
// the main queue, and a page script's call of an app object is answered at
// once by the handler. It has no ceilings and never ends.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/services/webview/engine/WebPageChannel.h"
#include "platform/services/webview/engine/WebPageEngine.h"

namespace services {

class WebPageInProcess final : public WebPageChannel {
 public:
  WebPageInProcess();
  ~WebPageInProcess() override;

  void setHandlers(Received received, Ended ended) override;
  void send(WebPageFrame frame) override;
  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) override;
  bool ended() const override { return false; }
  // The engine in this process is the app's own: nothing to end.
  void end(const std::string&) override {}
  int processId() const override { return 0; }
  std::int64_t peakMemoryBytes() const override { return 0; }

 private:
  // The engine's side: what it sends reaches the app.
  class EngineSide;
  void fromEngine(WebPageFrame frame);
  std::string ask(const WebPageBridgeCall& call);

  std::shared_ptr<Received> received_;  // posted replies find it gone once the channel is
  std::unique_ptr<EngineSide> engineSide_;
  std::unique_ptr<WebPageEngine> engine_;
  std::optional<std::uint32_t> awaited_;
  std::optional<WebPageFrame> reply_;
  std::optional<std::string> answer_;
};

}  // namespace services
