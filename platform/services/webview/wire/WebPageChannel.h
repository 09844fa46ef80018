#pragma once
// WebPageChannel: the app's end of one web view's page engine. The web view
// sends requests and bridge answers; what the engine sends back reaches the
// main thread through the main queue, one task a frame, in order. When the
// engine can no longer serve (its process passed a ceiling, crashed, was
// killed or broke the protocol) the channel ends once, with a short reason,
// and stays ended. The page process (WebPageProcess) is one; a test may
// put its own between the view and the process.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageChannel {
 public:
  using Received = std::function<void(WebPageFrame frame)>;
  using Ended = std::function<void(const std::string& reason)>;

  virtual ~WebPageChannel() = default;

  // Who hears the engine; set before the first send.
  virtual void setHandlers(Received received, Ended ended) = 0;
  // Sends a request or a bridge answer; it never waits on the
  // engine, and moves the frame's bytes on without copying them.
  virtual void send(WebPageFrame frame) = 0;
  // Sends the request numbered `sequence` and waits at most `seconds` for
  // its reply, which then does not reach the handler; nullopt past that.
  // The page's calls of the app's objects that come meanwhile reach the
  // handler within the wait, so a script the app waits on may make them;
  // so do those that came before it and were not served yet, which a
  // script ahead of the request may wait on.
  virtual std::optional<WebPageFrame> request(WebPageFrame frame, std::uint32_t sequence, double seconds) = 0;
  virtual bool ended() const = 0;
  // Ends the engine for `reason` (the app found what it sent unsound, or
  // needs it no more), which the app's log says of a page process.
  virtual void end(const std::string& reason) = 0;
  // The engine's process id (0 once it ended), and the most memory it was
  // seen to hold.
  virtual int processId() const = 0;
  virtual std::int64_t peakMemoryBytes() const = 0;
};

}  // namespace services
