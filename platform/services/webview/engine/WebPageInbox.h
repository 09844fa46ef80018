#pragma once
// WebPageInbox: the page engine's side of a channel, as the page program
// and the tests' in-process channel both run it: the frames the app sent,
// taken in order, and the engine that handles them. A frame is added as it
// comes, whatever the engine is doing: the answer to the bridge call the
// engine waits on is kept for it, and an answer to any other call is
// dropped; requests wait their turn. The engine's frames go to the app
// through an outlet.
//
// Thread safety: add() from any thread; the rest from the engine's one
// thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/services/webview/engine/WebPageEngine.h"
#include "platform/services/webview/engine/WebPageWire.h"

namespace services {

class WebPageInbox final : public WebPageEngine::Link {
 public:
  // Where the engine's frames go: the socket to the app, or the app itself.
  class Outlet {
   public:
    virtual ~Outlet() = default;
    virtual void send(WebPageFrame frame) = 0;
  };
  // How a page script's call of an app object gets its answer: the app
  // answers on a thread of its own and the engine waits until the answer
  // comes, or the app answers on the engine's thread
  // within the outlet's send and the engine takes what came (empty if
  // nothing did), never waiting.
  enum class Answers { Awaited, WithinSend };
  // What handleNext() did.
  enum class Step { Handled, NoneQueued, Unreadable };

  WebPageInbox(Outlet& outlet, Answers answers);
  ~WebPageInbox() override;
  WebPageInbox(const WebPageInbox&) = delete;
  WebPageInbox& operator=(const WebPageInbox&) = delete;

  // Adds a frame the app sent; false when it cannot be read (an answer
  // that does not decode; a request is read when it is handled).
  bool add(WebPageFrame frame);
  // Has the engine handle the next request in order; with
  // `wait`, waits until one comes.
  Step handleNext(bool wait);

  // The engine's link.
  void send(WebPageFrame frame) override;
  std::string ask(const WebPageBridgeCall& call) override;
  bool requestWaiting() override;

 private:
  Outlet& outlet_;
  const Answers answers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  std::deque<WebPageFrame> requests_;
  std::optional<std::uint32_t> awaitedCall_;
  std::optional<std::string> answer_;
  // Last: it may use the link until it goes.
  WebPageEngine engine_;
};

}  // namespace services
