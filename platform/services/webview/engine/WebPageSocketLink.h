#pragma once
// WebPageSocketLink: the page program's end of its socket to the app. A
// thread of its own reads the app's frames into the engine's inbox
// (WebPageInbox) as they come, so an answer reaches a bridge call the
// engine waits on; it ends the program as soon as the app closes the socket, and with
// kUnreadableStatus at a frame it cannot read. The engine's frames are
// written back on the engine's thread; a bridge call waits for its answer.
//
// Thread safety: handleNext() from the engine's one thread.

#include "platform/services/webview/engine/WebPageInbox.h"

namespace services {

class WebPageSocketLink final : public WebPageInbox::Outlet {
 public:
  // How the page program ends at a frame of the app's it cannot read.
  static constexpr int kUnreadableStatus = 2;

  // Starts reading `socket`; the reading thread lives as long as the
  // program, so the link is never destroyed (the program ends by _Exit).
  explicit WebPageSocketLink(int socket);
  WebPageSocketLink(const WebPageSocketLink&) = delete;
  WebPageSocketLink& operator=(const WebPageSocketLink&) = delete;

  // Has the engine handle the app's next request, waiting for one; false
  // when it was not a well-formed one.
  bool handleNext();

  void send(WebPageFrame frame) override;

 private:
  void read();

  const int socket_;
  WebPageInbox inbox_;
};

}  // namespace services
