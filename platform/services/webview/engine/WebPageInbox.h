#pragma once
// WebPageInbox: the page engine's side of a channel, as the page program
// and the tests' in-process channel both run it: the frames the app sent,
// taken in order, and the engine that handles them. A frame is added as it
// comes, whatever the engine is doing: a Cancel marks its page abandoned
// at once (the engine then stops that page's work between its steps and
// in its scripts, ahead of the requests queued before the Cancel); the
// answer to the bridge call the engine waits on is kept for it, and one
// that comes too late (its page abandoned) is dropped; requests wait their
// turn. The engine's frames go to the app through an outlet.
//
// Thread safety: add() from any thread; the rest from the engine's one
// thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/services/webview/engine/WebPageEngine.h"
#include "platform/services/webview/engine/WebPageWire.h"

namespace services {

class WebPageInbox final : public WebPageEngine::Link {
 public:
  // The pages abandoned that are remembered (the app abandons each load at
  // most once, and asks nothing more of such a page for long).
  static constexpr std::size_t kMostAbandonedPages = 1024;

  // Where the engine's frames go: the socket to the app, or the app itself.
  class Outlet {
   public:
    virtual ~Outlet() = default;
    virtual void send(WebPageFrame frame) = 0;
  };
  // How a page script's call of an app object gets its answer: the app
  // answers on a thread of its own and the engine waits (until the answer
  // or its page's Cancel comes), or the app answers on the engine's thread
  // within the outlet's send and the engine takes what came (empty if
  // nothing did), never waiting.
  enum class Answers { Awaited, WithinSend };
  // What handleNext() did.
  enum class Step { Handled, NoneQueued, Unreadable };

  WebPageInbox(Outlet& outlet, Answers answers);
  ~WebPageInbox() override;
  WebPageInbox(const WebPageInbox&) = delete;
  WebPageInbox& operator=(const WebPageInbox&) = delete;

  // Adds a frame the app sent; false when it cannot be read (a Cancel or
  // an answer that does not decode; a request is read when it is handled).
  bool add(WebPageFrame frame);
  // Has the engine handle the next request or cancel in order; with
  // `wait`, waits until one comes.
  Step handleNext(bool wait);

  // The engine's link.
  void send(WebPageFrame frame) override;
  std::string ask(const WebPageBridgeCall& call) override;
  bool abandoned(std::uint32_t page) override;

 private:
  bool abandonedLocked(std::uint32_t page) const { return abandoned_.count(page) > 0; }

  Outlet& outlet_;
  const Answers answers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  std::deque<WebPageFrame> requests_;  // and cancels
  std::set<std::uint32_t> abandoned_;
  std::optional<std::uint32_t> awaitedCall_;
  std::optional<std::string> answer_;
  // Last: it may use the link until it goes.
  WebPageEngine engine_;
};

}  // namespace services
