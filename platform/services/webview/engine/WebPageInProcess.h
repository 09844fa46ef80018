#pragma once
// WebPageInProcess: a page engine on the main thread of this process behind
// the same channel as the page process, for the web view's own tests. It
// goes the page process's way: the frames sent go through the engine's
// inbox (WebPageInbox), and the engine handles each request later, in a
// main-queue task of its own (request() handles the requests queued before
// its own and its own at once); what the engine sends is checked by the
// same rules (WebPageChannelRules), and a frame that breaks them ends the
// channel for the reason the page process would end for. A page script's call of an
// app object reaches the handler at once, on this thread, and takes the
// answer the handler sends meanwhile.
//
// What it has of the page process's ceilings: the engine's own (a page's
// limits, its scripts' time and memory budgets). What it has not: the
// ceilings of resident memory and of a request's time, since the engine on
// the main thread cannot be stopped from outside while it works; and a page
// script waiting on its engine's main thread cannot answer a request the
// app makes while it waits (request() then answers nullopt at once, as the
// page process would at the end of the wait, and the reply comes later).
//
// Thread safety: main thread only.

#include <memory>

#include "platform/services/webview/engine/WebPageChannel.h"

namespace services {

class WebPageInProcess final : public WebPageChannel {
 public:
  WebPageInProcess();
  // Nothing more reaches the handlers; a task of the engine under way
  // ends on its own.
  ~WebPageInProcess() override;

  void setHandlers(Received received, Ended ended) override;
  void send(WebPageFrame frame) override;
  std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) override;
  bool ended() const override;
  void end(const std::string& reason) override;
  int processId() const override { return 0; }
  std::int64_t peakMemoryBytes() const override { return 0; }

 private:
  class Side;
  std::shared_ptr<Side> side_;  // the engine's tasks hold it too, while they run
};

}  // namespace services
