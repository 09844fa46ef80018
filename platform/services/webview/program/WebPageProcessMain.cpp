// The page program: one web view's page engine in a process of its own. It
// reads the app's requests from descriptor kPageSocket, handles them one at
// a time and writes the replies back; a page script's call of an app object
// writes the call and reads on until its answer comes, keeping the requests
// that come meanwhile for later. Before the first request it closes every
// other descriptor it inherited but the standard ones, opens what it needs
// ahead and confines itself (WebPageSandbox). It ends when the app closes
// the socket, or with status 2 at a request it cannot read.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/services/webview/WebPageEngine.h"
#include "platform/services/webview/WebPageProcessProgram.h"
#include "platform/services/webview/WebPageSandbox.h"

namespace {

using services::WebPageFrame;

constexpr int kUnreadableRequest = 2;
constexpr int kNotConfined = 3;
constexpr std::size_t kReadChunkBytes = 64 * 1024;

class SocketLink final : public services::WebPageEngine::Link {
 public:
  explicit SocketLink(int socket) : socket_(socket) {}

  void send(WebPageFrame frame) override {
    const std::string bytes = services::frameBytes(frame);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::_Exit(0);  // the app has gone
      sent += static_cast<std::size_t>(n);
    }
  }

  std::string ask(const services::WebPageBridgeCall& call) override {
    send(services::encodeBridgeCall(call));
    while (std::optional<WebPageFrame> frame = read()) {
      std::uint32_t answered = 0;
      if (frame->kind != services::WebPageKind::BridgeAnswer) {
        later_.push_back(std::move(*frame));
        continue;
      }
      const std::optional<std::string> answer = services::decodeBridgeAnswer(*frame, answered);
      if (!answer) std::_Exit(kUnreadableRequest);
      if (answered == call.call) return *answer;
    }
    std::_Exit(0);
  }

  // The next request to handle; nullopt once the app has gone.
  std::optional<WebPageFrame> next() {
    if (!later_.empty()) {
      WebPageFrame frame = std::move(later_.front());
      later_.pop_front();
      return frame;
    }
    return read();
  }

 private:
  std::optional<WebPageFrame> read() {
    while (true) {
      if (std::optional<WebPageFrame> frame = frames_.next()) return frame;
      if (frames_.broken()) std::_Exit(kUnreadableRequest);
      char buffer[kReadChunkBytes];
      const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      frames_.add(buffer, static_cast<std::size_t>(got));
    }
  }

  const int socket_;
  services::WebPageFrameReader frames_{services::WebPageWireLimits::kMostFrameToPageBytes};
  std::deque<WebPageFrame> later_;
};

}  // namespace

int main() {
  close_range(services::kPageSocket + 1, UINT_MAX, 0);
  services::WebPageSandbox::prepare();
  if (!services::WebPageSandbox::confine()) return kNotConfined;
  SocketLink link(services::kPageSocket);
  services::WebPageEngine engine(link);
  while (std::optional<WebPageFrame> frame = link.next()) {
    if (!engine.handle(*frame)) return kUnreadableRequest;
  }
  return 0;
}
