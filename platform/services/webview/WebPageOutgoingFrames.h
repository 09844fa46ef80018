#pragma once
// WebPageOutgoingFrames: the app's frames on their way to a page process,
// in order, written as its socket takes them (a frame may take many
// writes). Each frame's bytes moved in with it: the main thread copies no
// frame, and the head and fields go out in one write.
//
// Thread safety: none; the page process's watcher holds it under its lock.

#include <deque>
#include <functional>
#include <string>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageOutgoingFrames {
 public:
  void push(WebPageFrame frame);
  bool empty() const { return frames_.empty(); }

  // Writes what the non-blocking `socket` takes now, handing each frame
  // written whole to `delivered`; false when the socket is broken.
  bool writeTo(int socket, const std::function<void(const WebPageFrame&)>& delivered);

 private:
  // A frame on its way: its head, the frame, and how much of them is sent.
  struct Outgoing {
    std::string head;
    WebPageFrame frame;
    std::size_t sent = 0;
  };
  std::deque<Outgoing> frames_;
};

}  // namespace services
