// The page program: one web view's page engine in a process of its own. It
// reads the app's requests from descriptor kPageSocket, handles them one at
// a time and writes the replies back; a page script's call of an app object
// writes the call and reads on until its answer comes, keeping the requests
// that come meanwhile for later. Before the first request it closes every
// other descriptor it inherited but the standard ones, ends with the app,
// opens what it needs ahead, checks its leaks so far (in the sanitized
// build), leaves the file system where it can and confines itself
// (WebPageSandbox). It ends when the app closes the socket, or with status
// 2 at a request it cannot read.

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_PAGE_PROGRAM_SANITIZED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#ifdef TL_PAGE_PROGRAM_SANITIZED
// AddressSanitizer's quarantine keeps freed memory from reuse for a while:
// counted in the page process's resident memory, it would make the memory
// ceiling measure the sanitizer rather than the page. A small one still
// catches a use soon after a free.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:thread_local_quarantine_size_kb=256";
}
#endif

namespace {

using services::WebPageFrame;

constexpr int kNoApp = 4;
constexpr int kDecimal = 10;

// LeakSanitizer's check stops the process's threads from a helper process
// that reads /proc: the filter allows neither, so its check at exit could
// only fail. The page program checks once, before it confines itself, and
// the check at exit is then off; the engine's own leaks are checked where
// the tests run it in their own process (WebPageInProcess).
void checkLeaksSoFar() {
#ifdef TL_PAGE_PROGRAM_SANITIZED
  __lsan_do_leak_check();
#endif
}

// The app's process id, the program's one argument; 0 when missing.
pid_t appOf(int argc, char** argv) {
  if (argc != 2) return 0;
  char* end = nullptr;
  const long app = std::strtol(argv[1], &end, kDecimal);
  return *end == '\0' && app > 0 ? static_cast<pid_t>(app) : 0;
}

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

int main(int argc, char** argv) {
  close_range(services::kPageSocket + 1, UINT_MAX, 0);
  const pid_t app = appOf(argc, argv);
  if (app == 0 || !services::WebPageSandbox::endWithApp(app)) return kNoApp;
  services::WebPageSandbox::prepare();
  checkLeaksSoFar();
  services::WebPageSandbox::isolate();
  if (!services::WebPageSandbox::confine()) return kNotConfined;
  SocketLink link(services::kPageSocket);
  services::WebPageEngine engine(link);
  while (std::optional<WebPageFrame> frame = link.next()) {
    if (!engine.handle(*frame)) return kUnreadableRequest;
  }
  return 0;
}
